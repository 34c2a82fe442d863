/*
 * Holds every text the program shows, with one row per key and one column per language, in tables
 * for interface texts, log messages, firmware problems, update steps, update stops and palette
 * colour names. Static checks at build time keep each keyed table at one row per key, in key
 * order, with either all of a row's language columns filled or none. The lookups below index a
 * table by its key's number and take one language's column through TextTable::pick. messageText
 * turns a LogMessage into words by visiting its variant with Wording, which fills a pattern's %1
 * and %2 from the Mention's fields. Update steps, update stops and firmware problems take their
 * words from their own tables rather than from kMessages.
 */
#include "text/texts.h"

#include "text/text_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstddef>

namespace {
using TextTable::complete;
using TextTable::Entry;
using TextTable::inOrder;
using TextTable::Keyed;
using TextTable::pick;
using TextTable::row;

// Indexed by Text.
constexpr std::array<Keyed<Text>, 44> kTexts = {{
    {Text::Connect, {"Conectar", {"Conectar", "Connect"}}},
    {Text::CurrentVersion, {"Versión actual", {"Versión actual", "Current version"}}},
    {Text::HexFile, {"Archivo HEX", {"Archivo Hex", "Hex File"}}},
    {Text::Update, {"Actualizar", {"Actualizar", "Update"}}},
    {Text::Send, {"Enviar", {"Enviar", "Send"}}},
    {Text::Receive, {"Recibir", {"Recibir", "Receive"}}},
    {Text::Open, {"Abrir", {"Abrir", "Open"}}},
    {Text::Save, {"Guardar", {"Guardar", "Save"}}},
    {Text::MenuLanguage, {"Idioma", {"Idioma", "Language"}}},
    {Text::MenuSpanish, {"Español", {"Español", "Spanish"}}},
    {Text::MenuEnglish, {"English", {"Inglés", "English"}}},
    {Text::HeaderVidPid, {nullptr, {"VID & PID", "VID & PID"}}},
    {Text::HeaderDevice, {nullptr, {"Dispositivo", "Device"}}},
    {Text::HeaderSerial, {nullptr, {"Nºserie", "Serial num"}}},
    {Text::HeaderPorts, {nullptr, {"Puertos", "Ports"}}},
    {Text::HeaderColor, {nullptr, {"Color", "Color"}}},
    {Text::RemoveQuestion, {nullptr, {"¿Quiere eliminar %1?", "Do you want to remove %1?"}}},
    {Text::RemoveTitle, {nullptr, {"Eliminar dispositivo", "Remove device"}}},
    {Text::MenuEdit, {nullptr, {"Edición", "Edit"}}},
    {Text::Undo, {nullptr, {"Deshacer", "Undo"}}},
    {Text::Redo, {nullptr, {"Rehacer", "Redo"}}},
    {Text::UndoRoute, {nullptr, {"ruta %1 → %2", "route %1 → %2"}}},
    {Text::UndoRemove, {nullptr, {"eliminar %1", "remove %1"}}},
    {Text::UndoOpen, {nullptr, {"abrir %1", "open %1"}}},
    {Text::UndoReceive, {nullptr, {"recibir la configuración", "receive the configuration"}}},
    {Text::RouteOn, {nullptr, {"activa", "on"}}},
    {Text::RouteOff, {nullptr, {"inactiva", "off"}}},
    {Text::QuitQuestion, {nullptr, {"La configuración en pantalla no se ha enviado ni guardado. ¿Salir y perder los cambios?",
               "The configuration on screen has not been sent or saved. Quit and lose the changes?"}}},
    {Text::QuitTitle, {nullptr, {"Cambios sin enviar", "Unsent changes"}}},
    {Text::NameMatrix, {"Matriz de rutas", {"Matriz de rutas", "Routing matrix"}}},
    {Text::NameDevices, {"Dispositivos", {"Dispositivos", "Devices"}}},
    {Text::NameLog, {"Registro", {"Registro", "Log"}}},
    {Text::ColorOf, {nullptr, {"Color de %1", "Color of %1"}}},
    {Text::RemoveOf, {nullptr, {"Eliminar %1", "Remove %1"}}},
    {Text::Checking, {nullptr, {"comprobando", "verifying"}}},
    {Text::JobReceive, {nullptr, {"Recibiendo la configuración", "Receiving the configuration"}}},
    {Text::JobSend, {nullptr, {"Enviando la configuración", "Sending the configuration"}}},
    {Text::JobUpdate, {nullptr, {"Actualizando el firmware", "Updating the firmware"}}},
    {Text::Programming, {nullptr, {"programando", "programming"}}},
    {Text::Restarting, {nullptr, {"reiniciando el QORV", "restarting the QORV"}}},
    {Text::Cancel, {nullptr, {"Cancelar", "Cancel"}}},
    {Text::CloseTitle, {nullptr, {"Trabajo en curso", "Job running"}}},
    {Text::CloseDuringSend, {nullptr, {"Se está enviando la configuración al QORV; si cierra ahora, puede quedar escrita a medias. ¿Cerrar de todos modos?",
               "The configuration is being sent to the QORV; closing now may leave it partly written. Close anyway?"}}},
    {Text::CloseDuringUpdate, {nullptr, {"Se está actualizando el firmware del QORV; si cierra ahora, el QORV puede quedar sin firmware. ¿Cerrar de todos modos?",
               "The QORV's firmware is being updated; closing now may leave the QORV without firmware. Close anyway?"}}},
}};
// The array must be exactly one row longer than the last key's number. Together with inOrder, this
// means every key from 0 up to CloseDuringUpdate finds its own row at its own index.
static_assert(kTexts.size() == static_cast<std::size_t>(Text::CloseDuringUpdate) + 1, "one entry per Text");

// complete looks only at the language columns. The form column may stay null, and formText then
// falls back to the first language's text.
static_assert(complete(kTexts), "a text is missing in some language");
// uiText and formText index kTexts directly by the key's number, so a row out of order would
// quietly show another key's words; this check stops the build instead.
static_assert(inOrder(kTexts), "each text's row is its key's place");

// Indexed by Msg. %1 and %2 are filled per message below.
constexpr std::array<Keyed<Msg>, 33> kMessages = {{
    {Msg::Connected, {nullptr, {"QORV CONECTADO", "QORV CONNECTED"}}},
    {Msg::Offline, {nullptr, {"QORV desconectado", "QORV offline"}}},
    {Msg::RoutesMode, {nullptr, {"QORV en modo rutas", "QORV in routes mode"}}},
    {Msg::Updated, {nullptr, {"QORV actualizado", "QORV updated"}}},
    {Msg::ConfigReceived, {nullptr, {"Configuración recibida", "Received configuration"}}},
    {Msg::ConfigSent, {nullptr, {"Configuración enviada", "Configuration sent"}}},
    {Msg::UpdateMode, {nullptr, {"QORV en modo Actualización\r\nQORV Firmware Version: %1.%2", "QORV in update mode\r\nQORV Firmware Version: %1.%2"}}},
    {Msg::HexFileAccepted, {nullptr, {"Archivo hex: %1", "Hex file: %1"}}},
    {Msg::HexFileRefused, {nullptr, {"%1 no es un firmware válido para el QORV.", "%1 is not a valid firmware for QORV."}}},
    {Msg::UpdateStep, {nullptr, {"%1", "%1"}}},  // the text comes from kUpdateSteps
    {Msg::CrcLine, {nullptr, {"crc=%1 crcT=%2", "crc=%1 crcT=%2"}}},
    {Msg::VerifyComplete, {nullptr, {"Verificación completa", "Complete verification"}}},
    {Msg::UnableToSave, {nullptr, {"No se pudo guardar %1: %2", "Unable to save %1: %2"}}},
    {Msg::UnableToWrite, {nullptr, {"Unable to write to %1", "Unable to write to %1"}}},
    {Msg::FirmwareProblem, {nullptr, {"%1", "%1"}}},  // the text comes from kFirmwareProblems
    {Msg::UpdateStopped, {nullptr, {"%1", "%1"}}},  // the text comes from kUpdateStops
    {Msg::RouteTableFull, {nullptr, {"Tabla de rutas llena: no cabe otra ruta", "Route table full: no room for another route"}}},
    {Msg::FlashLeftErased, {nullptr, {"La flash quedó borrada; el QORV espera en su cargador: repite la actualización",
               "The flash was erased; the router waits in its bootloader: run the update again"}}},
    {Msg::FirmwareUntouched, {nullptr, {"El firmware del QORV no se ha tocado", "The router's firmware was not touched"}}},
    {Msg::ConfigPartlyWritten, {nullptr, {"La configuración del QORV puede haber quedado escrita a medias", "The configuration may be partly written"}}},
    {Msg::ReceiveUnconfirmed, {nullptr, {"No se pudo confirmar la configuración recibida: las lecturas no coinciden; no se ha guardado nada",
               "The received configuration could not be confirmed: the reads disagree; nothing was kept"}}},
    {Msg::UnableToOpen, {nullptr, {"No se pudo abrir %1", "Unable to open %1"}}},
    {Msg::WrongConfigSize, {nullptr, {"%1 tiene %2 bytes; una configuración tiene exactamente 4096: no se ha abierto",
               "%1 holds %2 bytes; a configuration is exactly 4096: it was not opened"}}},
    {Msg::NoConfigAnswer, {nullptr, {"El QORV no responde a las peticiones de configuración", "The QORV does not answer configuration requests"}}},
    {Msg::QuietAfterProbe, {nullptr, {"El QORV respondió al conectar, pero no responde a las peticiones de configuración",
               "The QORV answered when connected, but does not answer configuration requests"}}},
    {Msg::StoppedAnswering, {nullptr, {"El QORV dejó de responder tras %1 de 4096 bytes", "The QORV stopped answering after %1 of 4096 bytes"}}},
    {Msg::StoppedWhileChecking, {nullptr, {"El QORV dejó de responder mientras se comprobaba lo enviado (tras leer %1 de 4096 bytes)",
               "The QORV stopped answering while what was sent was being checked (after reading %1 of 4096 bytes)"}}},
    {Msg::WrongAck, {nullptr, {"El QORV confirmó el offset %1 para el bloque en %2", "The QORV acknowledged offset %1 for the block at %2"}}},
    {Msg::BlocksNotKept, {nullptr, {"El QORV no conservó los bloques en %1", "The QORV did not keep the blocks at %1"}}},
    {Msg::SendUnconfirmed, {nullptr, {"No se pudo comprobar la configuración enviada: las lecturas no coinciden",
               "The configuration sent could not be checked: the reads disagree"}}},
    {Msg::ReceiveCancelled, {nullptr, {"Recepción cancelada: no ha cambiado nada",
               "Receive cancelled: nothing was changed"}}},
    {Msg::SendCancelled, {nullptr, {"Envío cancelado", "Send cancelled"}}},
    {Msg::UpdateNotCancellable, {nullptr, {"La actualización no se puede cancelar: la flash ya se ha borrado",
               "The update cannot be cancelled: the flash is already erased"}}},
}};
// Rows whose text is only "%1" are never filled from here. Wording takes their words from
// kUpdateSteps, kFirmwareProblems or kUpdateStops.
static_assert(kMessages.size() == static_cast<std::size_t>(Msg::UpdateNotCancellable) + 1, "one entry per Msg");
// Each row here has real text in every column, so a new language must add its words to every
// message before the build passes.
static_assert(complete(kMessages), "a message is missing in some language");
static_assert(inOrder(kMessages), "each message's row is its key's place");

// Indexed by FirmwareProblem; %1 is the line number.
constexpr std::array<Keyed<FirmwareProblem>, 18> kFirmwareProblems = {{
    {FirmwareProblem::None, {nullptr, {"", ""}}},
    {FirmwareProblem::SignatureLineTooLong, {nullptr, {"Línea 1: la primera línea tiene más de 18 caracteres.", "Line 1: the first line is longer than 18 characters."}}},
    {FirmwareProblem::NotHex, {nullptr, {"Línea %1: un carácter que no es un dígito hexadecimal.", "Line %1: a character that is not a hexadecimal digit."}}},
    {FirmwareProblem::OddDigits, {nullptr, {"Línea %1: número impar de dígitos hexadecimales.", "Line %1: an odd number of hexadecimal digits."}}},
    {FirmwareProblem::ByteCount, {nullptr, {"Línea %1: el número de bytes no coincide con la longitud de la línea.", "Line %1: the byte count disagrees with the length of the line."}}},
    {FirmwareProblem::Checksum, {nullptr, {"Línea %1: suma de comprobación incorrecta.", "Line %1: wrong checksum."}}},
    {FirmwareProblem::LineTooLong, {nullptr, {"Línea %1: demasiado larga para un registro.", "Line %1: too long for a record."}}},
    {FirmwareProblem::NotARecord, {nullptr, {"Línea %1: no es un registro y le siguen más registros.", "Line %1: not a record, and more records follow it."}}},
    {FirmwareProblem::NoEndRecord, {nullptr, {"Falta el registro de fin de archivo (tipo 01): el archivo parece cortado.", "No end-of-file record (type 01): the file seems cut short."}}},
    {FirmwareProblem::NoData, {nullptr, {"Ningún dato llega a la flash que se verifica: no habría nada que verificar.", "No data reaches the flash that is verified: there would be nothing to verify."}}},
    {FirmwareProblem::CrOnlyLineEnds, {nullptr, {"Línea 1: las líneas terminan solo con CR; guarde el archivo con finales LF o CR LF.", "Line 1: the lines end in CR alone; save the file with LF or CR LF line ends."}}},
    {FirmwareProblem::RecordLength, {nullptr, {"Línea %1: el número de bytes no corresponde al tipo de registro.", "Line %1: the byte count is wrong for the record's type."}}},
    {FirmwareProblem::UnknownType, {nullptr, {"Línea %1: tipo de registro desconocido.", "Line %1: an unknown record type."}}},
    {FirmwareProblem::Overlap, {nullptr, {"Línea %1: escribe otros datos sobre bytes que ya escribió un registro anterior.", "Line %1: writes other data over bytes an earlier record wrote."}}},
    {FirmwareProblem::Straddles, {nullptr, {"Línea %1: el registro cruza el borde de una ventana de la flash.", "Line %1: the record runs across the edge of a flash window."}}},
    {FirmwareProblem::OutsideFlash, {nullptr, {"Línea %1: datos fuera de la flash del QORV que se verificarían como flash de arranque.", "Line %1: data outside the router's flash that would be verified as boot flash."}}},
    {FirmwareProblem::Signature, {nullptr, {"Línea 1: debe empezar por \"QORV-Marbeno Soft\".", "Line 1: it must begin with \"QORV-Marbeno Soft\"."}}},
    {FirmwareProblem::Unreadable, {nullptr, {"No se pudo leer el archivo.", "The file could not be read."}}},
}};
// None's row is empty in both columns. complete accepts it because zero filled columns count as
// "none", so this problem words as an empty string.
static_assert(complete(kFirmwareProblems), "a firmware problem is missing in some language");
static_assert(inOrder(kFirmwareProblems), "each firmware problem's row is its key's place");
// Unreadable must stay the last FirmwareProblem for this size check to match the table's last row.
static_assert(kFirmwareProblems.size() == static_cast<std::size_t>(FirmwareProblem::Unreadable) + 1,
              "one entry per FirmwareProblem");

// Indexed by UpdateStep.
constexpr std::array<Keyed<UpdateStep>, 7> kUpdateSteps = {{
    {UpdateStep::Erasing, {nullptr, {"Borrando flash\r\n", "Erasing flash\r\n"}}},
    {UpdateStep::Erased, {nullptr, {"Flash borrada", "Flash erased"}}},
    {UpdateStep::SendingFirmware, {nullptr, {"Enviando nuevo firmware\r\n", "Sending new firmware\r\n"}}},
    {UpdateStep::FirmwareSent, {nullptr, {"Firmware enviado", "Firmware sent"}}},
    {UpdateStep::Verifying, {nullptr, {"Verificando\r\n", "verifying\r\n"}}},
    {UpdateStep::Copying, {nullptr, {"Copiando flash\r\n", "Copying flash\r\n"}}},
    {UpdateStep::VerifyFailed, {nullptr, {"Error en la verificación", "Verification failed"}}},
}};
// Some steps end in "\r\n" and others do not; pick returns the text unchanged, so those line ends
// reach the log as written.
static_assert(kUpdateSteps.size() == static_cast<std::size_t>(UpdateStep::VerifyFailed) + 1, "one entry per UpdateStep");
static_assert(complete(kUpdateSteps), "an update step is missing in some language");
static_assert(inOrder(kUpdateSteps), "each update step's row is its key's place");

// Indexed by UpdateStop.
constexpr std::array<Keyed<UpdateStop>, 4> kUpdateStops = {{
    {UpdateStop::NoAnswer, {nullptr, {"Actualización detenida: el QORV no responde", "Update stopped: the QORV does not answer"}}},
    {UpdateStop::NoRecord, {nullptr, {"Actualización detenida: el archivo no dio ningún registro", "Update stopped: the file gave no record"}}},
    {UpdateStop::RouterGone, {nullptr, {"Actualización detenida: el QORV se ha desconectado", "Update stopped: the QORV was disconnected"}}},
    {UpdateStop::Cancelled, {nullptr, {"Actualización cancelada", "Update cancelled"}}},
}};
// Cancelled must stay the last UpdateStop for the size check to cover the table's last row.
static_assert(kUpdateStops.size() == static_cast<std::size_t>(UpdateStop::Cancelled) + 1, "one entry per UpdateStop");
static_assert(complete(kUpdateStops), "an update stop is missing in some language");
static_assert(inOrder(kUpdateStops), "each update stop's row is its key's place");

} // namespace

// Writes an offset as "0x" followed by uppercase hex, padded with zeros to at least four digits
// but never cut short: 26 gives "0x001A" and 0x12345 gives "0x12345".
QString offsetText(std::size_t offset)
{
    return QStringLiteral("0x") + QString::number(static_cast<qulonglong>(offset), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// Gives the text as it stands before any language switch. That is the form column when it is set,
// otherwise the first language column: HexFile gives "Archivo HEX", while HeaderVidPid, whose form
// is null, gives "VID & PID". The key must be one that has a row in kTexts.
QString formText(Text text)
{
    const Entry& entry = kTexts[static_cast<std::size_t>(text)].entry;
    return QString::fromUtf8(entry.form ? entry.form : entry.text[0]);
}

// pick reads the language's column and falls back to column 0 for a language number outside the
// table's columns.
QString uiText(Text text, UiLanguage language)
{
    return pick(kTexts[static_cast<std::size_t>(text)].entry, language);
}

namespace {
// The message's pattern in one language, with its %1 and %2 still unfilled.
QString pattern(Msg message, UiLanguage language)
{
    return pick(kMessages[static_cast<std::size_t>(message)].entry, language);
}

// Uppercase hex with no prefix and no padding: 4660 gives "1234" and 255 gives "FF".
QString hexNumber(int value)
{
    return QString::number(value, 16).toUpper();
}

// Words a message: one case for the messages that mention nothing and one per
// Mention, so a message type the wording does not know stops the build.
struct Wording {
    // The column every case below reads its pattern from.
    UiLanguage language;

    // A LogMessage built from a bare Msg asserts in debug builds that the Msg needs no details, so
    // the pattern is returned unfilled.
    QString operator()(Msg message) const { return pattern(message, language); }
    QString operator()(const Mention::UpdateMode& m) const
    {
        // The minor number is padded to two digits: major 1, minor 5 fills "%1.%2" as "1.05".
        return pattern(m.kId, language).arg(m.major).arg(m.minor, 2, 10, QLatin1Char('0'));
    }
    QString operator()(const Mention::HexFileAccepted& m) const { return pattern(m.kId, language).arg(m.file); }
    QString operator()(const Mention::HexFileRefused& m) const { return pattern(m.kId, language).arg(m.file); }
    QString operator()(const Mention::UpdateStep& m) const
    {
        // The words come from kUpdateSteps, not from the "%1" row of kMessages. row falls back to
        // the first step's row for a number the table lacks, including a negative one, which
        // becomes a huge index after the cast.
        return pick(row(kUpdateSteps, static_cast<int>(m.step)), language);
    }
    QString operator()(const Mention::CrcLine& m) const
    {
        // The two-argument arg fills %1 and %2 in one pass. Both CRCs are written in uppercase
        // hex, so 4660 and 4661 give "crc=1234 crcT=1235".
        return pattern(m.kId, language).arg(hexNumber(m.routerCrc), hexNumber(m.toolCrc));
    }
    // Filling both placeholders in one pass leaves a file name that itself contains "%2" as it is,
    // instead of the reason being written into it.
    QString operator()(const Mention::UnableToSave& m) const { return pattern(m.kId, language).arg(m.file, m.reason); }
    QString operator()(const Mention::UnableToWrite& m) const { return pattern(m.kId, language).arg(m.settingsFile); }
    QString operator()(const Mention::FirmwareProblem& m) const
    {
        const QString problem = pick(row(kFirmwareProblems, static_cast<int>(m.problem)), language);
        return problem.contains(QLatin1String("%1")) ? problem.arg(m.line) : problem;
    }
    QString operator()(const Mention::UpdateStopped& m) const
    {
        // The words come from kUpdateStops, again with row's fallback to the first row for a
        // number the table lacks.
        return pick(row(kUpdateStops, static_cast<int>(m.stop)), language);
    }
    QString operator()(const Mention::UnableToOpen& m) const { return pattern(m.kId, language).arg(m.file); }
    QString operator()(const Mention::WrongConfigSize& m) const
    {
        // The qint64 size is turned into a string first, so a file of any size is reported whole,
        // filled in the same single pass as its name.
        return pattern(m.kId, language).arg(m.file, QString::number(m.size));
    }
    QString operator()(const Mention::StoppedAnswering& m) const { return pattern(m.kId, language).arg(m.bytes); }
    QString operator()(const Mention::StoppedWhileChecking& m) const { return pattern(m.kId, language).arg(m.bytes); }
    QString operator()(const Mention::WrongAck& m) const
    {
        // Both offsets use offsetText: an acknowledged 0x40 for a block at 0x80 reads "offset
        // 0x0040 for the block at 0x0080".
        return pattern(m.kId, language).arg(offsetText(m.acknowledged), offsetText(m.block));
    }
    // The offsets arrive already formatted by the caller and are inserted as one string.
    QString operator()(const Mention::BlocksNotKept& m) const { return pattern(m.kId, language).arg(m.offsets); }
};
} // namespace

// std::visit calls the Wording case for the alternative the message holds. Because every variant
// alternative needs a case, adding a Mention to LogMessage::Content without one here stops the
// build.
QString messageText(const LogMessage& message, UiLanguage language)
{
    return std::visit(Wording{language}, message.content());
}

// Wraps the check's problem and line in a Mention, so a firmware check is worded exactly as the
// log would word it.
QString firmwareProblemText(const FirmwareCheck& check, UiLanguage language)
{
    return messageText(Mention::FirmwareProblem{check.problem, check.line}, language);
}

namespace {
// One palette colour: its value packed as 0xRRGGBB, and its name in each language column.
struct NamedColor {
    std::uint32_t rgb;  // 0xRRGGBB
    std::array<const char*, kLanguageCount> name;
};
// The colours of the basic palettes, which the colour dialog offers first.
constexpr std::array<NamedColor, 17> kNamedColors = {{
    {0x000000, {"negro", "black"}},
    {0xFFFFFF, {"blanco", "white"}},
    {0xFF0000, {"rojo", "red"}},
    {0x00FF00, {"verde", "green"}},
    {0x0000FF, {"azul", "blue"}},
    {0xFFFF00, {"amarillo", "yellow"}},
    {0x00FFFF, {"cian", "cyan"}},
    {0xFF00FF, {"magenta", "magenta"}},
    {0xC0C0C0, {"gris claro", "light grey"}},
    {0x808080, {"gris", "grey"}},
    {0x800000, {"granate", "maroon"}},
    {0x808000, {"oliva", "olive"}},
    {0x008000, {"verde oscuro", "dark green"}},
    {0x800080, {"morado", "purple"}},
    {0x008080, {"verde azulado", "teal"}},
    {0x000080, {"azul marino", "navy blue"}},
    {0xFFA500, {"naranja", "orange"}},
}};
// A colour named in one language is named in all: a new language's column is
// filled here too, or the build stops.
constexpr bool namedInEveryLanguage()
{
    // Stricter than complete: here a colour must have a name in every column, so even a row that
    // is empty in all columns fails.
    for (const NamedColor& color : kNamedColors)
        for (const char* name : color.name)
            if (name == nullptr || name[0] == '\0')
                return false;
    return true;
}
// A new language column left empty for any colour stops the build here.
static_assert(namedInEveryLanguage(), "a colour name is missing in some language");
} // namespace

// Names a colour when it exactly matches a palette entry, and otherwise writes it as "#RRGGBB".
QString colorName(int red, int green, int blue, UiLanguage language)
{
    // Clamping keeps each part within one byte, so it cannot spill into the next channel: an
    // unclamped green of 256 would set the lowest bit of red. For example, (300, 128, -5) becomes
    // (255, 128, 0).
    const auto part = [](int value) { return static_cast<std::uint32_t>(std::clamp(value, 0, 255)); };
    // Packs the parts as 0xRRGGBB, in the same layout as NamedColor::rgb.
    const std::uint32_t rgb = part(red) << 16 | part(green) << 8 | part(blue);
    for (const NamedColor& named : kNamedColors) {
        // Only an exact match gets a name: 0xFEFEFE is not called white.
        if (named.rgb == rgb)
            return QString::fromUtf8(named.name[static_cast<std::size_t>(language)]);
    }
    // The value is padded to six hex digits and uppercased; the "#" is unaffected. The clamped
    // example above, 0xFF8000, is not in the palette and gives "#FF8000".
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}
