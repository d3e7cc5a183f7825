#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/form/FormActions.h"
#include "ui/form/FormLayout.h"
#include "ui/form/NamedParts.h"

namespace bildheber {
namespace {

bool formHasControl(std::string_view name) {
    return std::any_of(kMainForm.controls.begin(), kMainForm.controls.end(),
                       [&](const Control& control) { return control.name == name; });
}

bool formHasMenuCommand(std::string_view name) {
    return std::any_of(kMainForm.menu.begin(), kMainForm.menu.end(), [&](const MenuItem& item) {
        return item.name == name && !opensMenu(item, kMainForm.menu);
    });
}

// Every click route names a control or a menu command of the form; a typo would leave a click
// without effect in every window.
TEST(FormRulesTest, EveryClickRouteNamesAPartOfTheForm) {
    for (const ClickRoute& route : kClickRoutes) {
        EXPECT_TRUE(formHasControl(route.control) || formHasMenuCommand(route.control))
            << route.control;
        EXPECT_EQ(actionOnClick(route.control), route.action) << route.control;
    }
    EXPECT_EQ(actionOnClick("Label1"), std::nullopt);  // the status line does nothing
    EXPECT_EQ(actionOnClick(""), std::nullopt);
    for (const Button button : {Button::Send, Button::ClearList, Button::DeleteSingle}) {
        EXPECT_TRUE(formHasControl(controlOf(button))) << controlOf(button);
        EXPECT_TRUE(actionOnClick(controlOf(button)).has_value()) << controlOf(button);
    }
}

TEST(FormRulesTest, MenuEntriesWithChildrenOpenMenus) {
    for (const MenuItem& item : kMainForm.menu) {
        const bool isParent =
            std::any_of(kMainForm.menu.begin(), kMainForm.menu.end(),
                        [&](const MenuItem& other) { return other.parent == item.name; });
        EXPECT_EQ(opensMenu(item, kMainForm.menu), isParent) << item.name;
    }
    EXPECT_TRUE(formHasMenuCommand("NochmalinZwischenablagekopieren1"));
    EXPECT_FALSE(formHasMenuCommand("Forumscode1"));  // it opens the menu holding that command
}

TEST(FormRulesTest, TabOrderFollowsThePositionsOfTheTable) {
    std::vector<std::string_view> names;
    for (const Control* control : controlsInTabOrder(kMainForm)) {
        names.push_back(control->name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string_view>{"Buttonsend", "ButtonClearList", "ButtonDeleteSingle",
                                             "ListView1", "RadioGroupVerfall"}));
}

TEST(FormRulesTest, ALabelFittedToItsTextKeepsTheEdgeTheTableSays) {
    const struct {
        WidthFromText rule;
        Bounds expected;
    } cases[] = {
        {WidthFromText::KeepLeftEdge, Bounds{100, 20, 63, 13}},
        {WidthFromText::KeepRightEdge, Bounds{137, 20, 63, 13}},
    };
    for (const auto& c : cases) {
        Control label;
        label.bounds = Bounds{100, 20, 100, 13};
        label.widthFromText = c.rule;
        label.extraWidth = 3;
        EXPECT_EQ(boundsFittedToText(label, 60), c.expected);
    }
}

TEST(FormRulesTest, AHintBreaksItsLinesTheToolkitsWay) {
    const struct {
        std::string_view hint;
        std::string_view lineBreak;
        std::string shown;
    } cases[] = {
        {"eins\n\rzwei\n\rdrei", "\n", "eins\nzwei\ndrei"},
        {"eins\n\rzwei", "\r\n", "eins\r\nzwei"},
        {"ohne Umbruch", "\r\n", "ohne Umbruch"},
        {"\n\r", "\n", "\n"},
        {"nur LF\nnur CR\r", "\r\n", "nur LF\nnur CR\r"},  // only the pair is a line break
        {"", "\n", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hintText(c.hint, c.lineBreak), c.shown);
    }
}

TEST(FormRulesTest, NamedPartsFailLoudlyForNamesTheTableLacks) {
    NamedParts<int> parts;
    parts.add("TForm1", 1);
    parts.add("Panel2", 2);
    EXPECT_EQ(parts.at("Panel2"), 2);
    EXPECT_EQ(parts.nameOf(2), "Panel2");
    EXPECT_EQ(parts.nameOf(3), "");
    try {
        parts.at("Panel3");
        FAIL() << "no failure for a missing name";
    } catch (const std::logic_error& failure) {
        EXPECT_STREQ(failure.what(), "The form has no Panel3.");
    }
    Control later;
    later.parent = "Panel1";
    EXPECT_THROW(parts.parentOf(later), std::logic_error);
    later.parent = "Panel2";
    EXPECT_EQ(parts.parentOf(later), 2);
}

}  // namespace
}  // namespace bildheber
