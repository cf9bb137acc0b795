# Writes OUT/sw.js from SRC with @BUILD@ replaced by a digest of the page's files, and puts the same
# build id into OUT/index.html (its twirl-build meta, and the addresses of the manifest and the
# icon) and OUT/manifest.webmanifest (its icons' addresses), so that a page can tell which build it
# runs and every file but the page itself has an address of this build; and into index.html the
# sizes of the files its loading bar counts.
set(digest "")
foreach(f twirl.js twirl.wasm twirl.data index.html shell.js manifest.webmanifest icon-192.png icon-512.png
        icon-maskable-512.png)
  file(SHA256 ${OUT}/${f} h)
  string(APPEND digest ${h})
endforeach()
string(SHA256 digest "${digest}")
string(SUBSTRING ${digest} 0 16 digest)
file(READ ${SRC} text)
string(REPLACE "@BUILD@" ${digest} text "${text}")
file(WRITE ${OUT}/sw.js "${text}")
# The sizes of the wasm and the data file, for the loading bar.
file(SIZE ${OUT}/twirl.wasm wasm_bytes)
file(SIZE ${OUT}/twirl.data data_bytes)
foreach(f index.html manifest.webmanifest)
  file(READ ${OUT}/${f} text)
  string(REPLACE "@BUILD@" ${digest} text "${text}")
  string(REPLACE "@SIZES@" "${wasm_bytes} ${data_bytes}" text "${text}")
  file(WRITE ${OUT}/${f} "${text}")
endforeach()
