#include "cli/cli_language.h"

#include "cli/platform.h"

#include "text/cli_texts.h"
#include "text/texts.h"

#include <QtGlobal>

namespace {
// The language a locale or language name such as "es_ES.UTF-8" or "en" names,
// if it is one qorvctl speaks.
bool spoken(const QString& name, UiLanguage& language)
{
    for (const LanguageInfo& info : kLanguages) {
        const QLatin1String code(info.code);
        if (name.startsWith(code) && (name.size() == code.size() || !name.at(code.size()).isLetter())) {
            language = info.language;
            return true;
        }
    }
    return false;
}
} // namespace

UiLanguage commandLineLanguage(const std::function<QString(const char*)>& variable, QLocale::Language systemLanguage)
{
    QString locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = variable(name);
        if (!locale.isEmpty())
            break;
    }
    UiLanguage language = UiLanguage::English;
    // As gettext does: LANGUAGE lists languages in order of preference, and
    // the C locale means untranslated messages whatever it lists.
    const bool plainC = locale == QLatin1String("C") || locale == QLatin1String("POSIX") || locale.startsWith(QLatin1String("C."));
    if (!locale.isEmpty() && !plainC) {
        for (const QString& preferred : variable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts))
            if (spoken(preferred, language))
                return language;
    }
    if (!locale.isEmpty())
        return spoken(locale, language) ? language : UiLanguage::English;
    return systemLanguage == QLocale::Spanish ? UiLanguage::Spanish : UiLanguage::English;
}

UiLanguage commandLineLanguage()
{
    return commandLineLanguage([](const char* name) { return qEnvironmentVariable(name); }, Platform::systemLanguage());
}

QString CommandLineTexts::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (qstrcmp(context, "QCommandLineParser") != 0)
        return QString();
    return qtParserText(sourceText, language_);
}
