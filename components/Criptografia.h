#pragma once
// Text digest and keyed reversible scrambler applied to text values of the edit control.
#include <QString>
#include <functional>

// 32 upper-case hexadecimal digits of the MD5 of the text's UTF-8 bytes.
QString GeraMD5(const QString &texto);

// Mode 0 scrambles (a random first byte, then each character as two hexadecimal digits), mode 1
// unscrambles; any other mode, or an empty text, gives an empty text. Mode 1 raises EConvertError
// for a text that is not made of hexadecimal pairs or has two characters or fewer.
QString CriptografiaPropria(int modo, const QString &texto);

// The scrambler's key is a setting: the built-in text unless the program sets another one.
// An empty key restores the built-in one; characters above 255 raise Exception. Never logged.
QString ChaveCriptografiaPropria();
void DefinirChaveCriptografiaPropria(const QString &chave);

// Source of the first byte of mode 0 (0..255). Empty restores the system's random source.
using TFonteAleatoria = std::function<int()>;
void DefinirFonteAleatoria(TFonteAleatoria fonte);
