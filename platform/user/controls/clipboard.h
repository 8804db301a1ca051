// The layer's clipboard: text only, inside this process. The edit's cut, copy and paste
// use it; the test harness puts text on it for a scripted paste.
#pragma once

#include <string>

namespace korva::user {

void setClipboardText(std::string text);
std::string clipboardText();
bool clipboardHasText();
void clearClipboard();

}  // namespace korva::user
