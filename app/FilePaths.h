#pragma once

#include <QString>

#include <string>

// File names between Qt and the document, which takes them as bytes in the
// file system's encoding.
QString fromDocPath(const std::string& path);
std::string toDocPath(const QString& path);

// Two paths name the same file.
bool sameFile(const QString& a, const QString& b);
