#include "ui/form/FormActions.h"

namespace bildheber {

std::optional<FormAction> actionOnClick(std::string_view control) {
    for (const ClickRoute& route : kClickRoutes) {
        if (route.control == control) {
            return route.action;
        }
    }
    return std::nullopt;
}

std::string_view controlOf(Button button) {
    switch (button) {
        case Button::Send:
            return "Buttonsend";
        case Button::ClearList:
            return "ButtonClearList";
        case Button::DeleteSingle:
            return "ButtonDeleteSingle";
    }
    return {};
}

}  // namespace bildheber
