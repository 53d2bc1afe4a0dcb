#pragma once
// The password store and the text encryption of the three programs.
//
// Passwords live in MONITOR.INI, section "BAZA_" + database alias, one key per
// user, each value the password scrambled by the reversible routine below
// under a key built from user and alias. The scrambler's mixing text and
// offsets, and the text-encryption key, come from the installation's key file
// (platform/keyfile.h), never from the code.
//
// A scrambled value is 15 characters. When a value holds a character a
// settings line cannot carry (CR, LF, NUL, a blank or tab at either end, a
// character outside Windows-1250) it is stored as kEncodedMarker followed by
// the Base64 text of its 15 UTF-16 code units (big-endian); a value stored so
// is never 15 characters long, so it cannot be taken for a scrambled one.
#include "platform/keyfile.h"

#include <QString>

namespace tavo::common {

class TKript
{
public:
    TKript() = delete;

    static inline const QString kEncodedMarker = QStringLiteral("{B64}");

    // Scrambles niz under the key built from kljuc and instanca: niz is
    // upper-cased and cut or padded with blanks to 15 characters first.
    static QString kriptiraj(const QString &instanca, const QString &kljuc, const QString &niz);
    // The inverse; trailing blanks of the result are removed. Only the first
    // 15 characters of niz are read.
    static QString deKriptiraj(const QString &instanca, const QString &kljuc, const QString &niz);

    // The stored password of upor for alias instanca, empty when none.
    static QString vzemiGeslo(const QString &instanca, const QString &upor);
    // Stores one password: "*" writes nothing; the key is upor, else uporTren,
    // else "*****". False when the settings file could not be written.
    static bool shraniGeslo(const QString &instanca, const QString &upor, const QString &uporTren,
                            const QString &geslo);
    // Stores the DARV, TAVO_UTIL and PLOMEK passwords of an alias, in that
    // order; "*" leaves that key alone. False when a write failed.
    static bool shraniGesla(const QString &instanca, const QString &sDarv, const QString &sTavoUtil,
                            const QString &sPlomek);

    // DES (ECB, PKCS#5 padding) of the Windows-1250 text, as Base64 text.
    // Throws EAbort "TADSI encryption key must be 8 chars/bytes!" when the
    // trimmed key is not 8 characters.
    static QString ADEncryptString(const QString &StringToEncrypt, const QString &Key);
    // The reverse. A text that does not decrypt (bad Base64, a length that is
    // not a whole number of blocks, bad padding) comes back unchanged with
    // *decrypted false, so readers can take it as a value stored in clear.
    static QString ADDecryptString(const QString &StringToDencrypt, const QString &Key, bool *decrypted = nullptr);

    // The text to write for a scrambled value, and the scrambled value a stored
    // text stands for. A stored text that is neither 15 characters nor an
    // encoded value (the settings file dropped trailing blanks, or a hand
    // edit) is padded with blanks or cut to 15 characters.
    static QString toStored(const QString &scrambled);
    static QString fromStored(const QString &stored);

    // The scrambler on given data (mode C when scramble, else mode D).
    static QString scramble(const platform::TavoKeys &keys, bool scramble, const QString &instanca,
                            const QString &kljuc, const QString &niz);
};

} // namespace tavo::common
