#pragma once

#include "Plugins/PagesJaunes/DirectoryEngine.h"

// The DaPlus engines: XML answers of 24 records, no session.
class DaPlusController : public DirectoryEngine
{
    Q_OBJECT

protected:
    DaPlusController(const QString &name, bool yellowPages);

    void search() override;

private:
    QList<QCKPersonPtr> extractInfosFromXMLCode(const QString &xml);
};
