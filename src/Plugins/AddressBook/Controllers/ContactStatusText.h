#pragma once

#include <QString>

// The status text under the contact table: how many rows a search found and how many are selected.
namespace ContactStatusText {

// After a search: "<shown> contact(s) found".
QString found(int shown);
// After a selection change; `searchOn` when the selected group holds a search text.
QString forSelection(int selected, int shown, bool searchOn);

} // namespace ContactStatusText
