#include "Plugins/AddressBook/Controllers/ContactStatusText.h"

#include "Platform/Strings.h"

namespace ContactStatusText {

namespace {

QString abString(const char *key)
{
    return Strings::localized("ABStrings", QString::fromLatin1(key));
}

} // namespace

QString found(int shown)
{
    return Strings::format(abString("%d %@"), shown, abString("contact(s) found"));
}

QString forSelection(int selected, int shown, bool searchOn)
{
    if (selected <= 0)
        return searchOn ? found(shown) : QString();
    if (selected == 1) {
        if (!searchOn)
            return abString("1 contact selected");
        return Strings::format(abString("%d %@ - %@"), shown, abString("contact(s) found"),
                               abString("1 contact selected"));
    }
    if (!searchOn)
        return Strings::format(abString("%d contacts selected"), selected);
    return Strings::format(abString("%d %@ - %d %@"), shown, abString("contact(s) found"), selected,
                           abString("contacts selected"));
}

} // namespace ContactStatusText
