#include "Platform/Gui/Alert.h"

#include "Platform/Strings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

QMessageBox *Alert::begin(QWidget *window, EndHandler handler) const
{
    auto *box = new QMessageBox(window ? window->window() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The heading is in the alert itself; a title bar would only cut it short. The program's
    // name, not the process's.
    box->setWindowTitle(Strings::localized("CW7Strings", QStringLiteral("Cardwell")));
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setInformativeText(message);
    // QMessageBox gives its second label automatic format detection of its own.
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    const QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        box->setIcon(QMessageBox::Warning);
    else
        box->setIconPixmap(icon.pixmap(64, 64));

    QHash<QAbstractButton *, int> codes;
    const QString defaultTitle = defaultButton.isEmpty() ? QApplication::translate("Alert", "OK") : defaultButton;
    QPushButton *defaultPush = box->addButton(defaultTitle, QMessageBox::AcceptRole);
    box->setDefaultButton(defaultPush);
    codes.insert(defaultPush, DefaultReturn);
    QAbstractButton *escape = defaultPush;
    if (!otherButton.isEmpty()) {
        escape = box->addButton(otherButton, QMessageBox::ActionRole);
        codes.insert(escape, OtherReturn);
    }
    if (!alternateButton.isEmpty()) {
        escape = box->addButton(alternateButton, QMessageBox::RejectRole);
        codes.insert(escape, AlternateReturn);
    }
    box->setEscapeButton(escape);
    const int escapeCode = codes.value(escape);

    QObject::connect(box, &QDialog::finished, box, [box, codes, escapeCode, handler] {
        if (!handler)
            return;
        // Run once the click that ended the alert has returned: the handler may reload a window
        // or run a long command, which has no place inside the box's own click, and the box is
        // deleted meanwhile. A window that goes first takes the handler with it.
        const int code = codes.value(box->clickedButton(), escapeCode);
        QObject *context = box->parentWidget() ? static_cast<QObject *>(box->parentWidget()) : QCoreApplication::instance();
        QMetaObject::invokeMethod(context, [handler, code] { handler(code); }, Qt::QueuedConnection);
    });
    box->setWindowModality(window ? Qt::WindowModal : Qt::NonModal);
    box->show();
    return box;
}

std::function<void(const Status &)> Alert::failureTeller(QWidget *window, QString title)
{
    return [window = QPointer<QWidget>(window), title = std::move(title)](const Status &outcome) {
        if (outcome)
            return;
        Alert alert;
        alert.title = title;
        alert.message = outcome.error();
        alert.begin(window && window->isVisible() ? window.data() : QApplication::activeWindow());
    };
}
