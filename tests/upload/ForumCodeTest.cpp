/*
 * Tests extractForumCode, which looks in a server reply for a double-quoted value attribute that
 * follows id="codebbs" and ends with [/URL], and returns that value with a status. The found table
 * sets the accepted forms: attribute names in any case, only space, tab, CR, LF or FF between the
 * two attributes, and the first complete match wins. It also checks the success status. The
 * missing table checks that each rejected reply comes back whole inside the failure text, with the
 * fatal status. The large test checks that the search stays linear on 16 MiB replies.
 */
#include "upload/ForumCode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bildheber {
namespace {

// Status texts expected from statusText() for the two outcomes; they are compared byte for byte,
// so a wording change in ForumCode must be made here too.
constexpr const char* kFoundStatus = "Forumscode erhalten.";
constexpr const char* kMissingStatus = "FATAL: Forumscode in Antwort vom Server nicht gefunden.";
constexpr const char* kCode =
    "[URL=https://bilder.example/a.jpg][IMG]https://bilder.example/a_t.jpg[/IMG][/URL]";

// Builds the exact text expected on a miss: a leading hyphen, then the whole reply, unshortened,
// between >>> and <<<.
std::string failureText(const std::string& reply) {
    return "-Error: codebbs nicht gefunden in >>>" + reply + "<<<";
}

// Puts id before value with one space between, the plainest form that the found cases expect to
// match.
std::string element(const std::string& value) {
    return "<textarea id=\"codebbs\" value=\"" + value + "\"></textarea>";
}

struct FoundCase {
    const char* name;
    std::string reply;
    std::string code;
};

TEST(ForumCode, FindsTheCodeInTheseReplies) {
    const FoundCase cases[] = {
        {"typical page", "<html><body><p>Fertig</p>\n" + element(kCode) + "\n</body></html>",
         kCode},
        {"first of two", element("[URL=a]1[/URL]") + element("[URL=b]2[/URL]"), "[URL=a]1[/URL]"},
        {"later one when the first does not end with [/URL]",
         element("[URL=a]1[/IMG]") + element("[URL=b]2[/URL]"), "[URL=b]2[/URL]"},
        {"nested tags kept whole", element("[URL=x][IMG]y[/IMG][/URL]"),
         "[URL=x][IMG]y[/IMG][/URL]"},
        {"closing tag in small letters keeps its case", element("[url=x]y[/url]"),
         "[url=x]y[/url]"},
        {"attribute names in capitals", "<input ID=\"CODEBBS\" VALUE=\"x[/URL]\">", "x[/URL]"},
        {"all five white-space characters between", "id=\"codebbs\" \t\r\n\f value=\"x[/URL]\"",
         "x[/URL]"},
        {"no white space between", "id=\"codebbs\"value=\"x[/URL]\"", "x[/URL]"},
        {"inside a longer attribute name", "<a data-id=\"codebbs\" value=\"x[/URL]\">", "x[/URL]"},
        {"character references not decoded", element("[URL=a?b=1&amp;c=&quot;2&quot;]y[/URL]"),
         "[URL=a?b=1&amp;c=&quot;2&quot;]y[/URL]"},
        {"line breaks inside the value", element("[URL=a]\r\nb\n[/URL]"), "[URL=a]\r\nb\n[/URL]"},
        {"non-ASCII bytes kept", element("[URL=a]B\xC3\xA4r[/URL]"), "[URL=a]B\xC3\xA4r[/URL]"},
        {"hyphen value is returned and reads as a failure", element("-[/URL]"), "-[/URL]"},
        {"NUL after the element", element(kCode) + std::string("\0tail", 5), kCode},
        {"[/URL] inside and at the end", element("[/URL]x[/URL]"), "[/URL]x[/URL]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ForumCodeResult result = extractForumCode(c.reply);
        EXPECT_EQ(result.text, c.code);
        EXPECT_EQ(result.statusText(), kFoundStatus);
        // failed() is expected to follow only the leading hyphen of the text, so the found value
        // "-[/URL]" counts as failed even though its status says the code was found.
        EXPECT_EQ(result.failed(), c.code.starts_with('-'));
    }
}

struct MissingCase {
    const char* name;
    std::string reply;
};

TEST(ForumCode, ReportsTheWholeReplyWhenNoCodeMatches) {
    // A NUL before the element hides it, while one after it is ignored in the found table, so the
    // reply is expected to count only up to its first NUL.
    const MissingCase cases[] = {
        {"empty reply", ""},
        {"page without the element", "<html><body>Fehler beim Hochladen</body></html>"},
        {"value is [/URL] alone", element("[/URL]")},
        {"value does not end with [/URL]", element("[URL=a]b[/URL] ")},
        {"empty value", element("")},
        {"another attribute between", "id=\"codebbs\" name=\"c\" value=\"x[/URL]\""},
        {"value before id", "value=\"x[/URL]\" id=\"codebbs\""},
        {"single quotes", "id='codebbs' value='x[/URL]'"},
        {"blank before =", "id =\"codebbs\" value=\"x[/URL]\""},
        {"blank after =", "id=\"codebbs\" value= \"x[/URL]\""},
        {"vertical tab is not white space", "id=\"codebbs\"\vvalue=\"x[/URL]\""},
        {"value never closed", "id=\"codebbs\" value=\"x[/URL]"},
        {"other id", "id=\"codebb\" value=\"x[/URL]\""},
        {"NUL before the element", std::string("<p>\0</p>", 8) + element(kCode)},
        {"NUL inside the value", element(std::string("a\0[/URL]", 8))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ForumCodeResult result = extractForumCode(c.reply);
        // failureText keeps embedded NUL bytes because it builds a std::string, so the expected
        // text holds the full reply rather than stopping at the NUL.
        EXPECT_EQ(result.text, failureText(c.reply));
        EXPECT_EQ(result.statusText(), kMissingStatus);
        EXPECT_TRUE(result.failed());
    }
}

// Replies come from the network, so their size is up to the server: the search must stay
// linear and must not recurse per character.
TEST(ForumCode, HandlesLargeReplies) {
    // Both sizes are powers of two, made by shifting: 16 << 20 is 16777216 bytes and 1 << 20 is
    // 1048576.
    constexpr std::size_t kSixteenMiB = std::size_t{16} << 20;
    constexpr std::size_t kOneMiB = std::size_t{1} << 20;

    struct LargeCase {
        const char* name;
        std::string reply;
        std::string result;
    };
    std::string filler(kSixteenMiB, 'x');
    std::string longValue = std::string(kOneMiB, 'v') + "[/URL]";
    std::string partials;
    // Each repeat gives an id whose value ends in [/IMG], then an id followed only by a tab and
    // the next id, so the search meets many candidates that must fail before the real code at the
    // end.
    while (partials.size() < kSixteenMiB) {
        partials += "id=\"codebbs\" value=\"[URL]x[/IMG]\" id=\"CODEBBS\"\t";
    }
    // Opens a value that is never closed, so the search for its closing quote runs to the end of
    // 16 MiB and finds nothing.
    std::string unclosed = "id=\"codebbs\" value=\"" + filler;

    const LargeCase cases[] = {
        {"code after 16 MiB", filler + element(kCode), kCode},
        {"1 MiB value", element(longValue), longValue},
        {"1 MiB value without [/URL], then a code",
         element(std::string(kOneMiB, 'v')) + element(kCode), kCode},
        {"16 MiB of near misses, then a code", partials + element(kCode), kCode},
        {"16 MiB without a code", filler, failureText(filler)},
        {"16 MiB value never closed", unclosed, failureText(unclosed)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT_TRUE keeps a failure from printing megabytes.
        EXPECT_TRUE(extractForumCode(c.reply).text == c.result);
    }
}

}  // namespace
}  // namespace bildheber
