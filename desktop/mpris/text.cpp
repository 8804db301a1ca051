/*
 * Hands the conversion on to the code page module.
 */
#include "desktop/mpris/text.h"

#include "platform/kernel/code_page.h"

namespace korva::mpris {

std::string utf8FromCp1252(std::string_view text) { return codepage::utf8FromCp1252(text); }

}  // namespace korva::mpris
