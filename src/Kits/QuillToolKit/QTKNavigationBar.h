#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QIcon;
class QToolButton;

// A row of image buttons of which at most one is highlighted: the mode selector of the main
// window and the tab bars of the lower views. A click highlights the button and calls its
// action; a disabled bar does nothing.
class QTKNavigationBar : public QWidget
{
    Q_OBJECT

public:
    enum ImagePosition { NoImage, ImageOnly, ImageLeft, ImageAbove };
    using Action = std::function<void(QObject *sender)>;

    explicit QTKNavigationBar(QWidget *parent = nullptr);

    // Adds a button at the end and answers its index. On a click `action` runs with this bar as
    // sender, unless `target` has been destroyed by then.
    int addButtonWithTitleWithImageWithTargetWithAction(const QString &title, const QIcon &image, QObject *target,
                                                        Action action);

    // Highlights one button without running its action; an index out of range highlights none.
    void highlightButtonAtIndex(int index);
    int highligthedButtonIndex() const; // -1 when none is highlighted

    void setImagePosition(ImagePosition position);
    // Segmented: the buttons are joined in one framed strip. Otherwise they look like tabs.
    void setSegmentedMode(bool segmented);

    int numberOfButtons() const { return int(m_buttons.size()); }
    QToolButton *buttonAtIndex(int index) const;

private:
    void buttonClicked(int index);
    void applyLook(QToolButton *button) const;

    struct Entry
    {
        QToolButton *button;
        QPointer<QObject> target;
        Action action;
    };
    QHBoxLayout *m_layout;
    QList<Entry> m_buttons;
    ImagePosition m_imagePosition = ImageLeft;
    bool m_segmented = false;
};
