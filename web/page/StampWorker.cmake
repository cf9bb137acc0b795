# Writes OUT/sw.js from SRC with @BUILD@ replaced by a digest of the page's files, and puts the same
# build id into OUT/index.html (its twirl-build meta), so that a page can tell which build it runs,
# and the sizes of the files its loading bar counts.
set(digest "")
foreach(f twirl.js twirl.wasm twirl.data index.html shell.js manifest.webmanifest icon-192.png icon-512.png)
  file(SHA256 ${OUT}/${f} h)
  string(APPEND digest ${h})
endforeach()
string(SHA256 digest "${digest}")
string(SUBSTRING ${digest} 0 16 digest)
file(READ ${SRC} text)
string(REPLACE "@BUILD@" ${digest} text "${text}")
file(WRITE ${OUT}/sw.js "${text}")
file(READ ${OUT}/index.html page)
string(REPLACE "@BUILD@" ${digest} page "${page}")
# The sizes of the wasm and the data file, for the loading bar.
file(SIZE ${OUT}/twirl.wasm wasm_bytes)
file(SIZE ${OUT}/twirl.data data_bytes)
string(REPLACE "@SIZES@" "${wasm_bytes} ${data_bytes}" page "${page}")
file(WRITE ${OUT}/index.html "${page}")
