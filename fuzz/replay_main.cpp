// Runs a fuzz target without libFuzzer: on its seed inputs and on a fixed number of seeded
// mutations of them, so every test run exercises the target (`make fuzz` does the real search).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
std::vector<std::string> fuzzSeeds();  // defined beside each target

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
    std::mt19937 rng(12345);
    std::vector<std::string> seeds = fuzzSeeds();
    for (auto& s : seeds) LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    for (int i = 0; i < rounds; ++i) {
        std::string s = seeds[rng() % seeds.size()];
        int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 4) {
                case 0:  // flip a byte
                    if (!s.empty()) s[rng() % s.size()] = char(rng());
                    break;
                case 1:  // cut
                    if (!s.empty()) s.resize(rng() % s.size());
                    break;
                case 2:  // insert random bytes
                    s.insert(s.begin() + (s.empty() ? 0 : rng() % s.size()), std::size_t(rng() % 16), char(rng()));
                    break;
                case 3:  // splice in another seed
                    s += seeds[rng() % seeds.size()].substr(0, rng() % 64);
                    break;
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    }
    std::printf("%zu seeds and %d mutations ran\n", seeds.size(), rounds);
    return 0;
}
