/*
 * Builds a dialog that opens one existing file and can add a label and a pop-up of text encodings
 * to its grid. Both widgets are held by guarded pointers, so a null pop-up means that the row is
 * absent. In that state the encoding read back is the first one offered.
 */
#include "Kits/QuillABPluginBaseKit/QABEncodingOpenPanel.h"

#include "Platform/Strings.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>

std::unique_ptr<QABEncodingOpenPanel> QABEncodingOpenPanel::openPanel()
{
    return std::unique_ptr<QABEncodingOpenPanel>(new QABEncodingOpenPanel());
}

QABEncodingOpenPanel::QABEncodingOpenPanel()
{
    // The desktop's own panel would leave no room for the encoding choice.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setDirectory(QDir::homePath());
}

QList<TextEncoding::Encoding> QABEncodingOpenPanel::offeredEncodings()
{
    return {TextEncoding::UTF8, TextEncoding::UTF16, TextEncoding::WindowsLatin1, TextEncoding::ISOLatin1,
            TextEncoding::MacOSRoman};
}

void QABEncodingOpenPanel::setAllowedFileTypes(const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    // The extensions csv and txt give a filter ending in (*.csv *.txt); Qt reads the patterns from
    // the parentheses.
    setNameFilter(Strings::localized("QABPluginBaseKitStrings", QStringLiteral("Text files")) +
                  QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
}

void QABEncodingOpenPanel::createAccessoryView()
{
    if (m_encodingPopUp)
        return;
    // The cast relies on the constructor having turned the native dialog off, as only Qt's own
    // panel has this layout.
    auto *grid = qobject_cast<QGridLayout *>(layout());
    m_encodingLabel = new QLabel(Strings::localized("QABPluginBaseKitStrings", QStringLiteral("Encoding:")), this);
    m_encodingPopUp = new QComboBox(this);
    m_encodingPopUp->setObjectName(QStringLiteral("encodingPopUp"));
    // Each entry carries its encoding as item data, so that encodingNumber depends neither on the
    // order of the entries nor on their names.
    for (TextEncoding::Encoding encoding : offeredEncodings())
        m_encodingPopUp->addItem(TextEncoding::name(encoding), int(encoding));
    m_encodingLabel->setBuddy(m_encodingPopUp);
    // Qt's own panel lays its widgets out in a grid; the choice takes a row below the types.
    const int row = grid->rowCount();
    grid->addWidget(m_encodingLabel, row, 0);
    grid->addWidget(m_encodingPopUp, row, 1);
}

void QABEncodingOpenPanel::cleanAccessoryView()
{
    // Deleting the widgets takes them out of the layout and nulls both pointers, so
    // createAccessoryView can build the row again and a second call here does nothing.
    delete m_encodingLabel;
    delete m_encodingPopUp;
}

TextEncoding::Encoding QABEncodingOpenPanel::encodingNumber() const
{
    if (!m_encodingPopUp)
        return offeredEncodings().first();
    return TextEncoding::Encoding(m_encodingPopUp->currentData().toInt());
}
