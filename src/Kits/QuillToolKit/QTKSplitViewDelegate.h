#pragma once

class QTKSplitView;

// Limits a split view puts on its dividers while the user drags one. Positions are in the
// split view's coordinates along its panes: the position of divider 0 is the size of the first
// pane. Each answer gets the proposed value and returns it, or a changed one.
class QTKSplitViewDelegate
{
public:
    virtual ~QTKSplitViewDelegate() = default;

    // Where the divider may go at the least (proposed: where the pane before it would vanish).
    virtual double splitViewConstrainMinCoordinateOfSubviewAt(QTKSplitView *, double proposedMin, int)
    {
        return proposedMin;
    }
    // Where it may go at the most (proposed: where the pane after it would vanish).
    virtual double splitViewConstrainMaxCoordinateOfSubviewAt(QTKSplitView *, double proposedMax, int)
    {
        return proposedMax;
    }
    // Where it goes for a position the pointer proposes, before the two limits apply.
    virtual double splitViewConstrainSplitPositionOfSubviewAt(QTKSplitView *, double proposedPosition, int)
    {
        return proposedPosition;
    }
};
