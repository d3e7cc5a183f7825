#pragma once

#include <string>
#include <string_view>

namespace bildheber {

// What the reply page gave: the forum code, or the text that stands in its place.
struct ForumCodeResult {
    // The code exactly as the page has it; without one,
    // "-Error: codebbs nicht gefunden in >>>" + reply + "<<<". The log and the list keep it.
    std::string text;
    bool found = false;

    // A text beginning with "-" is a failure, also a found value such as "-[/URL]": the log,
    // the clipboard and the entry's status go by that mark.
    bool failed() const { return text.starts_with('-'); }
    // What the status line says: "Forumscode erhalten." or
    // "FATAL: Forumscode in Antwort vom Server nicht gefunden.".
    std::string_view statusText() const;
};

// Finds the forum code in the image host's reply page: the value of the element with
// id="codebbs", which must end with "[/URL]". Linear in the size of the reply.
ForumCodeResult extractForumCode(std::string_view reply);

}  // namespace bildheber
