/*
 * Words the status line from the two counts: an active search puts the found count in front, and
 * the selection follows when there is one.
 */
#include "Plugins/AddressBook/Controllers/ContactStatusText.h"

#include "Platform/Strings.h"
#include "Platform/StringTables.h"

namespace ContactStatusText {

QString found(int shown)
{
    return Strings::format(abText("%d %@"), shown, abText("contact(s) found"));
}

QString forSelection(int selected, int shown, bool searchOn)
{
    // With nothing selected the line is empty unless a search is on; 5 shown rows then give "5
    // contact(s) found".
    if (selected <= 0)
        return searchOn ? found(shown) : QString();
    if (selected == 1) {
        if (!searchOn)
            return abText("1 contact selected");
        return Strings::format(abText("%d %@ - %@"), shown, abText("contact(s) found"),
                               abText("1 contact selected"));
    }
    if (!searchOn)
        return Strings::format(abText("%d contacts selected"), selected);
    return Strings::format(abText("%d %@ - %d %@"), shown, abText("contact(s) found"), selected,
                           abText("contacts selected"));
}

} // namespace ContactStatusText
