#pragma once

#include <QImage>
#include <QString>

namespace QFK {

// Says which bundle holds a class: the Qt resource folder its library ships (":/QuillVCalKit").
// Each library registers the classes whose images others look up by class name.
void registerBundleForClass(const QString &className, const QString &resourceFolder);

// The image `name` from the bundle holding the class named `className`, or a null image when
// the class has no bundle or the bundle no such image. The name's extension is a hint only: the
// same name with ".png", ".tiff", ".tif", ".gif" or ".jpg" serves as well.
QImage imageNamedInBundleForClass(const QString &name, const QString &className);

} // namespace QFK
