#pragma once

#include "QuillFoundationKit/QFKRelativeDateFormatter.h"

#include <QVariant>

// The relative date formatter of table cells: it writes the date a cell holds, and nothing for
// a value that is no date.
class QTKRelativeDateFormatter : public QFKRelativeDateFormatter
{
public:
    using QFKRelativeDateFormatter::QFKRelativeDateFormatter;

    QString stringForObjectValue(const QVariant &value) const;
};
