#pragma once

#include "Kits/QuillToolKit/QTKTableView.h"

// The contact table of the contacts mode and of the contact sources: several rows may be
// selected (or none), the grid is drawn, rows may be striped, and the return and delete keys are
// told to the owner, as a double click is.
class QABContactTableView : public QTKTableView
{
    Q_OBJECT

public:
    explicit QABContactTableView(QWidget *parent = nullptr);

    // Stripes in that colour; an invalid colour turns them off.
    void setStripeColor(const QColor &color);

signals:
    // Return or Enter with rows selected: the keyboard twin of a double click.
    void returnKeyPressed();
    void deleteKeyPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
