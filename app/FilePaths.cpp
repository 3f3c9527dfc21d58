/*
 * Converts file names between QString and encoded bytes, and tells whether two paths match.
 */
#include "app/FilePaths.h"

#include <QFile>
#include <QFileInfo>

QString fromDocPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string toDocPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    // A canonical path is empty when the file does not exist; the absolute paths then decide.
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}
