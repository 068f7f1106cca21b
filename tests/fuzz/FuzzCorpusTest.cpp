// Every fuzz target's seed corpus, then a fixed-seed slice of mutations of it, through the same entry
// functions libFuzzer calls: a broken property or an exception the target does not expect fails the
// test and names the input.

#include "fuzz/FuzzTargets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace tavrolink::fuzz {
namespace {

namespace fs = std::filesystem;

// Replays stored inputs, and then random variations of them, through the fuzz targets as ordinary
// parameterized tests. Seeds loads the corpus directory of one target, Mutate derives new inputs
// from those seeds, and Run hands an input to the target's entry function and turns a
// std::exception into a test failure that prints the input through Shown. The generator starts
// from a constant and the files are sorted, so a failing mutation comes up again while the corpus
// is unchanged. At most 200 mutations run per target.
constexpr int sliceInputs = 200;

std::vector<std::string> Seeds(const std::string& name) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(TAVROLINK_FUZZ_CORPUS) / name))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // The directory iterator gives entries in no fixed order, and Mutate picks seeds by index:
    // without the sort, the same generator could yield other inputs on another machine.
    std::sort(files.begin(), files.end());
    std::vector<std::string> seeds;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

// Pieces that reach the readers' edges: quotes, escapes, nesting, separators, huge numbers, NUL.
using namespace std::string_view_literals;
// The sv suffix takes the length from the literal, so "\0" is a piece of one NUL byte; made from a
// plain char pointer it would be empty.
constexpr std::string_view pieces[] = {"'"sv,
                                       "\""sv,
                                       "\\"sv,
                                       "("sv,
                                       ")"sv,
                                       "\\x00"sv,
                                       "\0"sv,
                                       ","sv,
                                       ";"sv,
                                       "\r\n"sv,
                                       "\n"sv,
                                       "1e999"sv,
                                       "0000-00-00"sv,
                                       "((((((((((("sv,
                                       "/"sv,
                                       ":"sv,
                                       "9999-12-31 23:59:60"sv,
                                       "[HKEY_CURRENT_USER\\a]"sv,
                                       "=hex:"sv,
                                       "\xc3"sv,
                                       "\xff\xfe"sv,
                                       "99999999999999999999"sv};

// One mutation of a seed, drawn from the generator: bytes changed, inserted, removed or repeated,
// a piece inserted, or another seed spliced in.
std::string Mutate(const std::vector<std::string>& seeds, std::mt19937& random) {
    // Needs at least one seed, because the index is taken modulo their number; the test asserts
    // that before it calls here.
    std::string input = seeds[random() % seeds.size()];
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int step = 0; step < steps; ++step) {
        // The position may equal the size, which insert, erase and substr accept as the end. Only
        // overwriting a byte has to check for it.
        const std::size_t at = input.empty() ? 0 : random() % (input.size() + 1);
        switch (random() % 6) {
        case 0:
            if (at < input.size()) input[at] = static_cast<char>(random());
            break;
        case 1:
            input.insert(at, 1, static_cast<char>(random()));
            break;
        case 2:
            input.erase(at, random() % 8);
            break;
        case 3: {
            // Limited to the bytes left: with 10 bytes, position 7 and a draw of 12, the last 3
            // are repeated.
            const std::size_t length = std::min<std::size_t>(random() % 16, input.size() - at);
            input.insert(at, input.substr(at, length));
            break;
        }
        case 4: {
            input.insert(at, pieces[random() % std::size(pieces)]);
            break;
        }
        default: {
            const std::string& other = seeds[random() % seeds.size()];
            input.insert(at, other.substr(other.empty() ? 0 : random() % other.size()));
            break;
        }
        }
    }
    return input;
}

// Shows at most the first 400 bytes. The backslash is escaped as well, so a NUL printed as \x00
// can't be confused with those four characters in the input.
std::string Shown(const std::string& input) {
    std::string shown;
    for (const unsigned char c : input.substr(0, 400)) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    return shown;
}

class FuzzCorpusTest : public ::testing::TestWithParam<Target> {
protected:
    void Run(const std::string& input) {
        try {
            GetParam().entry(input);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what() << "\n  input: " << Shown(input);
        }
    }
};

TEST_P(FuzzCorpusTest, SeedsAndAFixedSliceKeepEveryProperty) {
    const std::vector<std::string> seeds = Seeds(GetParam().name);
    ASSERT_FALSE(seeds.empty());
    for (const std::string& seed : seeds)
        Run(seed);
    std::mt19937 random(20261212);
    // A failed seed already counts here, so no mutations run after one.
    for (int i = 0; i < sliceInputs && !HasFailure(); ++i)
        Run(Mutate(seeds, random));
}

// The target's name becomes part of the test's name, where gtest allows letters, digits and
// underscores and no duplicates.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpusTest, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace tavrolink::fuzz
