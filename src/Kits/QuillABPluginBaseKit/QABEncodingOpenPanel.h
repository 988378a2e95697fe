#pragma once

#include "Platform/TextEncoding.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>

// An open panel for one existing file with a choice of the text encoding to read it in. The
// program's own panel (not the desktop's), so that the choice sits inside it.
class QABEncodingOpenPanel : public QFileDialog
{
    Q_OBJECT
public:
    // A new panel for a single existing file, starting in the home folder, without a choice
    // of encoding until createAccessoryView.
    static std::unique_ptr<QABEncodingOpenPanel> openPanel();

    // The encodings offered, the first chosen at the start.
    static QList<TextEncoding::Encoding> offeredEncodings();

    // Only files whose names end with one of the extensions ("csv") can be chosen.
    void setAllowedFileTypes(const QStringList &extensions);

    // Adds the encoding choice below the file list; removes it again.
    void createAccessoryView();
    void cleanAccessoryView();

    QStringList filenames() const { return selectedFiles(); }
    TextEncoding::Encoding encodingNumber() const;

    QComboBox *encodingPopUp() const { return m_encodingPopUp; }

private:
    QABEncodingOpenPanel();

    QPointer<QLabel> m_encodingLabel;
    QPointer<QComboBox> m_encodingPopUp;
};
