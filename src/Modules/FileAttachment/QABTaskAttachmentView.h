#pragma once

#include "Kits/QuillToolKit/QTKBorderView.h"

// The background of the task pane's preview: whenever it is drawn and is more than 14 high it
// places its first child at 2, 7, its own width less 7 and its height less 14.
class QABTaskAttachmentView : public QTKBorderView
{
    Q_OBJECT

public:
    using QTKBorderView::QTKBorderView;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeFirstSubview();
};
