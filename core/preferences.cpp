/*
 * Holds the colour table and interface language, backed by a Settings file in the work folder.
 * useWorkFolder must come first: without settings, load does nothing and every write reports an
 * error.
 */
#include "core/preferences.h"

#include "text/texts.h"

#include <QDir>

Preferences::Preferences(ErrorReport showError) : showError_(std::move(showError))
{
    for (int slot = 0; slot < kColorCount; ++slot)
        colors_[slot] = Settings::defaultColor(slot);
}

Preferences::~Preferences() = default;

void Preferences::useWorkFolder(const QString& folder, std::unique_ptr<Settings> settings)
{
    workFolder_ = folder;
    // settingsPath reads workFolder_, so the folder is assigned before the file is opened.
    settings_ = settings ? std::move(settings) : std::make_unique<Settings>(settingsPath());
}

QString Preferences::lastConfigPath() const
{
    return QDir(workFolder_).filePath(QStringLiteral("last.qorv"));
}

QString Preferences::settingsPath() const
{
    return QDir(workFolder_).filePath(QString::fromLatin1(Settings::kFileName));
}

void Preferences::load()
{
    if (!settings_)
        return;
    // Seeded with the current colours, so any slot readColorTable leaves untouched keeps them.
    ColorTable stored = colors_;
    settings_->readColorTable(stored);
    for (int slot = 0; slot < kColorCount; ++slot)
        setColorInMemory(slot, stored[slot]);
}

void Preferences::setColorInMemory(int slot, std::uint32_t color)
{
    if (colors_[slot] == color)
        return;
    colors_[slot] = color;
    if (listener_)
        listener_->colorChanged(slot);
}

UiLanguage Preferences::storedLanguage() const
{
    return languageFromSetting(settings_ ? settings_->readLanguage() : 0);
}

bool Preferences::setColor(int slot, std::uint32_t color)
{
    if (slot < 0 || slot >= kColorCount)
        return false;
    // Memory and listener change even when the write then fails.
    setColorInMemory(slot, color);
    if (settings_ && settings_->writeColor(slot, color))
        return true;
    showError_(Mention::UnableToWrite{settingsPath()});
    return false;
}

bool Preferences::setLanguage(UiLanguage newLanguage)
{
    // Unlike setColor, language_ changes only after the write succeeded.
    if (!settings_ || !settings_->writeLanguage(static_cast<int>(newLanguage))) {
        showError_(Mention::UnableToWrite{settingsPath()});
        return false;
    }
    language_ = newLanguage;
    return true;
}
