// The host's preferences dialog as actions of the host application.
#pragma once

#include <string>

// From now on prints every dialog and every opened address as it happens.
void PrintDialogsAndOpenedAddresses();
// Prints every preference page as the dialog shows it.
bool PrintPreferencePages();
// Sets a shown field of a preference page as the user does: ID=VALUE.
bool SetPreference(const std::string& assignment);
// Presses a shown button of a preference page.
bool PressPreferenceButton(const std::string& idText);
