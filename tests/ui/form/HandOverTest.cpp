// The bytes a second start hands to the running window.

#include "ui/form/HandOver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bildheber::test {
namespace {

using namespace std::string_literals;

TEST(HandOverTest, AnyNameComesThroughAsItWasSent) {
    const std::vector<HandOver> cases = {
        {"", {}},
        {"token-1", {"/home/anna/Bilder/Urlaub 2014.jpg"}},
        // separators of the encoding, line ends, non-ASCII and empty names
        {"a:b,c", {"/tmp/1:2,3.jpg", "/tmp/zwei\nZeilen.jpg", "C:\\Fotos\\Größe.jpg", ""}},
        {"", std::vector<std::string>(500, std::string(300, 'x'))},
    };
    for (const HandOver& handOver : cases) {
        EXPECT_EQ(decodeHandOver(encodeHandOver(handOver)), handOver);
    }
}

TEST(HandOverTest, EveryPartOfAHandOverWaitsForTheRest) {
    const std::string whole = encodeHandOver({"tok", {"/a.jpg", "/b c.jpg"}});
    for (std::size_t size = 0; size < whole.size(); ++size) {
        EXPECT_EQ(decodeHandOver(whole.substr(0, size)), std::nullopt) << size;
    }
}

TEST(HandOverTest, AnythingElseIsRefused) {
    const std::string whole = encodeHandOver({"", {"/a.jpg"}});
    const std::vector<std::string> refused = {
        "GET / HTTP/1.1\r\n",                        // not ours
        "bildheber hand-over 2 1\n0:,6:/a.jpg,",     // another version
        "bildheber hand-over 1 x\n",                 // no count
        "bildheber hand-over 1 \n",                  // an empty count
        "bildheber hand-over 1 01\n",                // a count spelt two ways
        "bildheber hand-over 1 999999999\n",         // a count too large
        "bildheber hand-over 1 1\n0:,6:/a.jpg;",     // a damaged field end
        "bildheber hand-over 1 1\n0:,-6:/a.jpg,",    // a damaged length
        "bildheber hand-over 1 1\n0:,99999999:",     // a name longer than any hand-over
        "bildheber hand-over 1 1\n0:,7:/a\0.jpg,"s,  // a NUL in a name
        whole + "x",                                 // more after the last name
        std::string(kMaxHandOverBytes + 1, 'b'),     // too large
    };
    for (const std::string& bytes : refused) {
        EXPECT_THROW(decodeHandOver(bytes), HandOverError) << bytes.substr(0, 40);
    }
}

}  // namespace
}  // namespace bildheber::test
