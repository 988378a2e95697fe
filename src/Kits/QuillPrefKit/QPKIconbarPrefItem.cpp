/*
 * Stores the identifier, which has no setter; the rest starts empty.
 */
#include "Kits/QuillPrefKit/QPKIconbarPrefItem.h"

QPKIconbarPrefItem::QPKIconbarPrefItem(const QString &identifier)
    : m_identifier(identifier)
{
}
