#pragma once

#include "Kits/QuillAddressBookKit/QABKImagePickerProtocol.h"
#include "Platform/Expected.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QScrollArea>

class QABKContactMultiValueEditor;
class QCheckBox;
class QCKPerson;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The editing form of a contact window: the person's names, company, birthday, note, home pages,
// picture and every list. It holds the values: the person changes only in saveToContact, which
// checks every value first and then writes only what was changed, so entries left alone keep
// their identifiers and values exactly.
class QABKContactForm : public QScrollArea, public QABKImagePickerProtocol
{
    Q_OBJECT

public:
    explicit QABKContactForm(QWidget *parent = nullptr);
    ~QABKContactForm() override;

    void loadFromContact(const QCKPerson &person);
    // Writes the form into the person; when a value cannot be read (a date) nothing is written
    // and the error says which.
    Status saveToContact(QCKPerson &person) const;
    // Something was typed, chosen, added or removed since the last load.
    bool isEdited() const { return m_edited; }

    // The picture chosen in the picker, stored as PNG.
    void setCroppedImage(const QImage &image) override;
    // Opens the picture picker on the form's picture (or on the picture in `path`); a file that
    // is no picture Qt can read, or one over the size limit, is refused with a message.
    void choosePicture();
    void choosePictureFromFile(const QString &path);
    void removePicture();
    QByteArray pictureData() const { return m_picture; }

    // The one-line field of a text property (kABFirstNameProperty …, kABBirthdayProperty), the
    // list editor of a list property; null for others.
    QLineEdit *fieldForProperty(const QString &property) const;
    QABKContactMultiValueEditor *editorForProperty(const QString &property) const;
    QPlainTextEdit *noteField() const { return m_note; }
    QCheckBox *companyBox() const { return m_company; }
    QLineEdit *firstField() const;

    // The one-line text properties of the form, in order, birthday excluded.
    static QList<QString> textProperties();
    // The list properties of the form, in order.
    static QList<QString> listProperties();

signals:
    void edited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void changed();
    void showPicture();

    QHash<QString, QLineEdit *> m_fields;
    QHash<QString, QString> m_loadedTexts;
    QList<QABKContactMultiValueEditor *> m_lists;
    QPlainTextEdit *m_note = nullptr;
    QString m_loadedNote;
    QCheckBox *m_company = nullptr;
    bool m_loadedCompany = false;
    QLabel *m_pictureView = nullptr;
    QToolButton *m_choosePicture = nullptr;
    QToolButton *m_removePicture = nullptr;
    QByteArray m_picture;
    bool m_pictureChanged = false;
    bool m_edited = false;
    bool m_loading = false;
};
