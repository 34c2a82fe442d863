#include "app/utf8_locale.h"

#include <QByteArray>
#include <QtGlobal>

#include <clocale>
#include <string>

#if !defined(_WIN32)
#include <langinfo.h>
#include <strings.h>
#endif

void preferUtf8CharacterType()
{
#if !defined(_WIN32)
    if (!qEnvironmentVariableIsEmpty("LC_ALL"))
        return;
    // A locale the system does not have leaves the "C" one in place, as it will for Qt.
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    std::string chosen;
    if (strcasecmp(codeset, "UTF-8") != 0 && strcasecmp(codeset, "utf8") != 0) {
        // The same locale in UTF-8 where the system has it (de_DE → de_DE.UTF-8), else C.UTF-8.
        std::string name = std::setlocale(LC_CTYPE, nullptr);
        name = name.substr(0, name.find_first_of(".@"));
        for (const std::string& candidate : {name + ".UTF-8", std::string("C.UTF-8"), std::string("C.utf8")}) {
            if (std::setlocale(LC_CTYPE, candidate.c_str())) {
                qputenv("LC_CTYPE", QByteArray::fromStdString(candidate));
                chosen = candidate;
                break;
            }
        }
    }
    // Qt reads the locale from the environment again when it starts. Where a
    // category names a locale the system lacks (LANG=es_ES.UTF-8 where only C
    // is installed), that read fails and changes nothing: the character type
    // set here is then the one Qt finds.
    std::setlocale(LC_ALL, "C");
    if (!chosen.empty())
        std::setlocale(LC_CTYPE, chosen.c_str());
#endif
}
