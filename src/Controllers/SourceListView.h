#pragma once

#include <QStringList>

class QABPluginView;
class QABSourceListDelegate;
class QTKOutlineView;

// The view of a source list: a titled view "Sources" over a one-column outline of 22-point rows
// in the 11-point system font, drawn by an image-and-text cell, whose data source and delegate
// is `delegate`. The outline takes the drags of `draggedTypes` (none: it takes no drops).
struct SourceListView
{
    QABPluginView *pluginView = nullptr;
    QTKOutlineView *outlineView = nullptr;

    static SourceListView make(QABSourceListDelegate *delegate, int maximumColumnWidth, const QStringList &draggedTypes);
};
