/*
 * Holds the messages of the qorvctl command line, each in Spanish and English, in one compile-time
 * table, and hands them out by key and language. The table kCliTexts is indexed by the numeric
 * value of CliText, and static assertions tie its length and row order to the enum and check each
 * row for its texts, so a lookup is a direct index rather than a search. cliText serves the
 * program's own messages by key. qtParserText instead takes the English wording of a message from
 * Qt's command-line parser and returns that message in the chosen language, scanning only the Qt
 * rows at the end of the table. Placeholders such as %1 and %2 stay in the returned text for the
 * caller to fill in.
 */
#include "text/cli_texts.h"

#include "text/text_table.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace {
using TextTable::Keyed;

// Indexed by CliText.
constexpr std::array<Keyed<CliText>, 135> kCliTexts = {{
    {CliText::CannotRead, {nullptr, {"no se puede leer %1", "cannot read %1"}}},
    {CliText::CannotReadBecause, {nullptr, {"no se puede leer %1: %2", "cannot read %1: %2"}}},
    {CliText::WrongSize, {nullptr, {"%1 tiene %2 bytes; una configuración tiene exactamente %3 bytes.",
                                    "%1 holds %2 bytes; a configuration is exactly %3 bytes."}}},
    {CliText::NothingSent, {nullptr, {"No se ha enviado nada.", "Nothing was sent."}}},
    {CliText::NothingChanged, {nullptr, {"No se ha cambiado nada.", "Nothing was changed."}}},
    {CliText::NothingWritten, {nullptr, {"No se ha escrito nada.", "Nothing was written."}}},
    {CliText::NothingToChange, {nullptr, {"No hay nada que cambiar.", "Nothing to change."}}},
    {CliText::UnableToSave, {nullptr, {"no se pudo guardar %1: %2", "unable to save %1: %2"}}},
    {CliText::CannotReadStdin, {nullptr, {"no se puede leer la entrada estándar.", "cannot read standard input."}}},
    {CliText::StdinWrongSize, {nullptr, {"la entrada estándar tiene %1 bytes; una configuración tiene exactamente %2 bytes.",
                                         "standard input holds %1 bytes; a configuration is exactly %2 bytes."}}},
    {CliText::StdinTooLong, {nullptr, {"la entrada estándar tiene más de %1 bytes; una configuración tiene exactamente %1 bytes.",
                                       "standard input holds more than %1 bytes; a configuration is exactly %1 bytes."}}},
    {CliText::UnableToWriteStdout, {nullptr, {"no se pudo escribir la configuración en la salida estándar: %1",
                                              "unable to write the configuration to standard output: %1"}}},
    {CliText::ReceivedIntoStdout, {nullptr, {"Configuración recibida en la salida estándar", "Received configuration into standard output"}}},
    {CliText::ReceivedInto, {nullptr, {"Configuración recibida en %1", "Received configuration into %1"}}},
    {CliText::Wrote, {nullptr, {"Escrito %1", "Wrote %1"}}},
    {CliText::SentAndReadBack, {nullptr, {"Configuración enviada, y leída de nuevo igual", "Configuration sent, and read back the same"}}},
    {CliText::ProgressReceive, {nullptr, {"recepción", "receive"}}},
    {CliText::ProgressSend, {nullptr, {"envío", "send"}}},
    {CliText::ProgressUpdate, {nullptr, {"actualización", "update"}}},
    {CliText::NoRouterFound, {nullptr, {"no se encuentra ningún router QORV (fabricante 04D8, producto EFF6); pruebe 'qorvctl doctor'",
                                        "no QORV router found (vendor 04D8, product EFF6); try 'qorvctl doctor'"}}},
    {CliText::RouterDoesNotAnswer, {nullptr, {"el router no responde", "the router does not answer"}}},
    {CliText::RunsBootloader, {nullptr, {"el router ejecuta su cargador de arranque (modo actualización), no su firmware de rutas",
                                         "the router runs its bootloader (update mode), not its routing firmware"}}},
    {CliText::RunsRoutingFirmware, {nullptr, {"el router ejecuta su firmware de rutas, no su cargador de arranque (modo actualización)",
                                              "the router runs its routing firmware, not its bootloader (update mode)"}}},
    {CliText::RouterFirmwareVersion, {nullptr, {"Versión del firmware del router: %1", "Router firmware version %1"}}},
    {CliText::InterruptedWhileRestarting, {nullptr, {"interrumpido mientras el router actualizado se reinicia; "
                                                     "qorvctl doctor lo encuentra cuando haya vuelto",
                                                     "interrupted while the updated router restarts; "
                                                     "qorvctl doctor finds it once it is back"}}},
    {CliText::UpdateGoesOn, {nullptr, {"la actualización continúa; otro Ctrl+C termina qorvctl en el acto y deja el router sin firmware",
                                       "the update goes on; Ctrl+C again ends qorvctl at once, and leaves the router without firmware"}}},
    {CliText::VerificationFailed, {nullptr, {"la verificación ha fallado (%1); el nuevo firmware no se ha iniciado",
                                             "verification failed (%1); the new firmware was not started"}}},
    {CliText::CommandGotNoAnswer, {nullptr, {"%1 no obtuvo respuesta", "the %1 got no answer"}}},
    {CliText::UpdateTimedOut, {nullptr, {"la actualización no terminó a tiempo", "the update did not finish in time"}}},
    {CliText::UpdatedNotBack, {nullptr, {"QORV actualizado e iniciado, pero el router no ha vuelto a aparecer en USB; "
                                         "desconéctelo y vuelva a conectarlo",
                                         "QORV updated and started, but the router has not come back on USB; "
                                         "unplug it and plug it in again"}}},
    {CliText::UpdatedAndBack, {nullptr, {"QORV actualizado; el router vuelve a estar conectado", "QORV updated; the router is connected again"}}},
    {CliText::UsingSimulated, {nullptr, {"Se usa el router simulado (QORV_SIMULATE=%1).", "Using the simulated router (QORV_SIMULATE=%1)."}}},
    {CliText::NothingAttached, {nullptr, {"No hay ningún router QORV conectado: ningún dispositivo hidraw tiene fabricante 04d8, "
                                          "producto eff6. Compruebe el cable USB.",
                                          "No QORV router is attached: no hidraw device has vendor 04d8, product eff6. "
                                          "Check the USB cable."}}},
    {CliText::Attached, {nullptr, {"Conectado: %1 (%2)", "Attached: %1 (%2)"}}},
    {CliText::ReadableWritable, {nullptr, {"se puede leer y escribir", "readable and writable"}}},
    {CliText::NoPermission, {nullptr, {"sin permiso para abrirlo", "no permission to open it"}}},
    {CliText::NoUdevRule, {nullptr, {"regla de udev: ninguna instalada para 04d8:eff6", "udev rule: none installed for 04d8:eff6"}}},
    {CliText::UdevRule, {nullptr, {"regla de udev: %1", "udev rule: %1"}}},
    {CliText::UdevNotRunning, {nullptr, {"udev: no funciona en este sistema (no hay /run/udev/control), así que no se aplica ninguna "
                                         "regla de udev; el nodo del router conserva los permisos del núcleo y solo root puede usarlo.",
                                         "udev: not running on this system (no /run/udev/control), so no udev rule is applied; "
                                         "the router's device node keeps the kernel's permissions, usable by root only."}}},
    {CliText::ToLetYourUser, {nullptr, {"Para que su usuario pueda abrir el router, ejecute:", "To let your user open the router, run:"}}},
    {CliText::ThenReplug, {nullptr, {"y después desconecte el router y vuelva a conectarlo.", "then unplug the router and plug it in again."}}},
    {CliText::CannotOpenRouter, {nullptr, {"No se puede abrir el router.", "The router cannot be opened."}}},
    {CliText::OpensButSilent, {nullptr, {"El router se abre, pero no responde.", "The router opens but does not answer."}}},
    {CliText::AnswersInRoutesMode, {nullptr, {"El router responde en modo rutas (con su firmware de rutas).",
                                              "The router answers in routes mode (routing firmware running)."}}},
    {CliText::AnswersInUpdateMode, {nullptr, {"El router responde en modo actualización (con su cargador de arranque), versión de firmware %1.",
                                              "The router answers in update mode (bootloader running), firmware version %1."}}},
    {CliText::HexFile, {nullptr, {"archivo", "file"}}},
    {CliText::HexSignature, {nullptr, {"firma", "signature"}}},
    {CliText::HexSignatureOk, {nullptr, {"correcta", "ok"}}},
    {CliText::HexRecords, {nullptr, {"registros", "records"}}},
    {CliText::HexImageStart, {nullptr, {"inicio de la imagen", "image start"}}},
    {CliText::HexImageLength, {nullptr, {"longitud de la imagen", "image length"}}},
    {CliText::HexCrc, {nullptr, {"crc", "crc"}}},
    {CliText::HexUnverified, {nullptr, {"sin verificar", "unverified"}}},
    {CliText::HexUnverifiedBytes, {nullptr, {"%1 bytes de datos fuera del rango verificado", "%1 data bytes outside the verified range"}}},
    {CliText::HexVerifyPayload, {nullptr, {"datos de Verify", "verify payload"}}},
    {CliText::DeviceLine, {nullptr, {"%1 / %2  %3  serie %4  %5 %6", "%1 / %2  %3  serial %4  %5 %6"}}},
    {CliText::Port, {nullptr, {"puerto", "port"}}},
    {CliText::Ports, {nullptr, {"puertos", "ports"}}},
    {CliText::DevicesHeading, {nullptr, {"Dispositivos:", "Devices:"}}},
    {CliText::RoutesHeading, {nullptr, {"Rutas:", "Routes:"}}},
    {CliText::NoDevices, {nullptr, {"(ninguno)", "(none)"}}},
    {CliText::NoRoutes, {nullptr, {"(ninguna)", "(none)"}}},
    {CliText::Identical, {nullptr, {"Las configuraciones son idénticas.", "The configurations are identical."}}},
    {CliText::DiffDevice, {nullptr, {"%1 dispositivo %2", "%1 device %2"}}},
    {CliText::DiffRoute, {nullptr, {"%1 ruta %2", "%1 route %2"}}},
    {CliText::ReservedDiffer, {nullptr, {"difieren bytes reservados (%1 de 71)", "reserved bytes differ (%1 of 71)"}}},
    {CliText::FlagBitsDiffer, {nullptr, {"difieren bits de indicadores distintos de MIDI thru", "flag bits other than MIDI thru differ"}}},
    {CliText::OtherBytesDiffer, {nullptr, {"difieren otros %1 bytes (fuera de los dispositivos y las rutas en uso)",
                                           "%1 other bytes differ (outside the devices and routes in use)"}}},
    {CliText::NoneNamed, {nullptr, {"(ninguno)", "(none)"}}},
    {CliText::NoSourceNamed, {nullptr, {"ningún origen se llama %1; los orígenes son: %2", "no source is named %1; the sources are: %2"}}},
    {CliText::NoDestinationNamed, {nullptr, {"ningún destino se llama %1; los destinos son: %2",
                                             "no destination is named %1; the destinations are: %2"}}},
    {CliText::SharedSource, {nullptr, {"%1 dispositivos dan el origen %2; nombre el dispositivo por su ranura, como en %3",
                                       "%1 devices make source %2; name the device by its slot, as in %3"}}},
    {CliText::SharedDestination, {nullptr, {"%1 dispositivos dan el destino %2; nombre el dispositivo por su ranura, como en %3",
                                            "%1 devices make destination %2; name the device by its slot, as in %3"}}},
    {CliText::NoDeviceNamed, {nullptr, {"ningún dispositivo se llama %1; los dispositivos son: %2",
                                        "no device is named %1; the devices are: %2"}}},
    {CliText::SharedDevice, {nullptr, {"%1 dispositivos se llaman %2; nombre el dispositivo por su ranura, como en %3",
                                       "%1 devices are named %2; name the device by its slot, as in %3"}}},
    {CliText::RouteTableFull, {nullptr, {"la tabla de rutas está llena: no cabe %1", "the route table is full: no room for %1"}}},
    {CliText::NamesKinds, {nullptr, {"names enumera sources, destinations o devices", "names lists sources, destinations or devices"}}},
    {CliText::JsonLine, {nullptr, {"línea %1", "line %1"}}},
    {CliText::ExpectedHex, {nullptr, {"se esperaban %1 bytes como %2 dígitos hexadecimales", "expected %1 bytes as %2 hexadecimal digits"}}},
    {CliText::ExpectedLines, {nullptr, {"se esperaba una lista de %1 líneas como máximo", "expected a list of at most %1 lines"}}},
    {CliText::ExpectedWholeNumber, {nullptr, {"se esperaba un número entero de %1 a %2", "expected a whole number from %1 to %2"}}},
    {CliText::ExpectedObject, {nullptr, {"se esperaba un objeto", "expected an object"}}},
    {CliText::ExpectedList, {nullptr, {"se esperaba una lista", "expected a list"}}},
    {CliText::TerminatorVendor, {nullptr, {"FFFF termina la tabla de dispositivos; ningún dispositivo lo tiene",
                                           "FFFF ends the device table; no device has it"}}},
    {CliText::CannotStoreInName, {nullptr, {"%1 no se puede guardar en un nombre de dispositivo", "%1 cannot be stored in a device name"}}},
    {CliText::NameTooLong, {nullptr, {"%1 caracteres como máximo", "at most %1 characters"}}},
    {CliText::NoSuchPort, {nullptr, {"ese puerto no existe", "no such port"}}},
    {CliText::SlotListedTwice, {nullptr, {"la ranura %1 aparece dos veces", "slot %1 is listed twice"}}},
    {CliText::ExpectedRouteText, {nullptr, {"se esperaba \"ORIGEN -> DESTINO\"", "expected \"SOURCE -> DESTINATION\""}}},
    {CliText::TextAndSlotsDiffer, {nullptr, {"su texto y sus ranuras nombran puertos distintos", "its text and its slots name different ports"}}},
    {CliText::MidiThruDisagrees, {nullptr, {"debe ser true exactamente cuando las rutas incluyen \"MIDI In -> MIDI Out\"",
                                            "must be true exactly when the routes hold \"MIDI In -> MIDI Out\""}}},
    {CliText::Description, {nullptr, {"Configura y actualiza el router MIDI USB QORV.", "Configure and update the QORV USB MIDI router."}}},
    {CliText::CommandsHeading, {nullptr, {"Órdenes:", "Commands:"}}},
    {CliText::SummaryShow, {nullptr, {"Enumera los dispositivos y cada ruta activa de un archivo de configuración.",
                                      "List the devices and every switched-on route of a configuration file."}}},
    {CliText::SummaryDiff, {nullptr, {"Enumera los dispositivos y las rutas que se añaden y se quitan de A a B; sale con 1 si los archivos difieren.",
                                      "List devices and routes added and removed from A to B; exit 1 when the files differ."}}},
    {CliText::SummaryRoute, {nullptr, {"Activa o desactiva rutas, cada una nombrada como la escribe show (\"Keys In 1\" \"Synth Out 2\", "
                                       "\"MIDI In\", \"MIDI Out\"; #RANURA para un dispositivo cuyo nombre se repite).",
                                       "Switch routes on or off, each named as show prints it (\"Keys In 1\" \"Synth Out 2\", "
                                       "\"MIDI In\", \"MIDI Out\"; #SLOT for a device whose name is shared)."}}},
    {CliText::SummaryRemove, {nullptr, {"Elimina un dispositivo, por su nombre o por #RANURA como lo numera show, con todas sus rutas.",
                                        "Remove a device, by name or #SLOT as show numbers it, with all its routes."}}},
    {CliText::SummaryImport, {nullptr, {"Crea un archivo de configuración a partir del JSON que escribe show --json, editado o no.",
                                        "Build a configuration file from the JSON that show --json prints, edited or not."}}},
    {CliText::SummaryNames, {nullptr, {"Enumera los nombres que una configuración da a sus puertos o dispositivos, uno por línea.",
                                       "List the names a configuration gives its ports or devices, one a line."}}},
    {CliText::SummaryHexInfo, {nullptr, {"Comprueba un archivo de firmware y escribe sus registros, el rango de la imagen y su CRC.",
                                         "Check a firmware file and print its records, image range and CRC."}}},
    {CliText::SummaryReceive, {nullptr, {"Lee la configuración del router en un archivo (- para la salida estándar); "
                                         "solo se escribe cuando dos lecturas coinciden.",
                                         "Read the router's configuration into a file (- for standard output); "
                                         "it is written only when two reads agree."}}},
    {CliText::SummarySend, {nullptr, {"Escribe en el router un archivo de configuración de exactamente 4096 bytes "
                                      "(- para la entrada estándar) y lo lee de nuevo.",
                                      "Write a configuration file of exactly 4096 bytes (- for standard input) "
                                      "into the router, and read it back."}}},
    {CliText::SummaryUpdate, {nullptr, {"Actualiza el firmware del router; solo se inicia cuando su flash se verifica.",
                                        "Update the router's firmware; it is started only when its flash verifies."}}},
    {CliText::SummaryDoctor, {nullptr, {"Explica por qué no se llega al router, y cómo arreglarlo.",
                                        "Tell why the router cannot be reached, and how to fix it."}}},
    {CliText::ExitCodesHeading, {nullptr, {"Códigos de salida:", "Exit codes:"}}},
    {CliText::ExitOk, {nullptr, {"hecho", "done"}}},
    {CliText::ExitDifferent, {nullptr, {"los archivos difieren (diff)", "the files differ (diff)"}}},
    {CliText::ExitUsage, {nullptr, {"uso incorrecto, o un nombre que la configuración no tiene",
                                    "usage, or a name the configuration does not have"}}},
    {CliText::ExitFile, {nullptr, {"un archivo no se puede leer o escribir, o se rechaza", "a file cannot be read, written or is refused"}}},
    {CliText::ExitNoRouter, {nullptr, {"no hay router, o se ha desconectado", "no router, or it was disconnected"}}},
    {CliText::ExitWrongMode, {nullptr, {"el router ejecuta el otro firmware", "the router runs the other firmware"}}},
    {CliText::ExitNoAnswer, {nullptr, {"el router dejó de responder, confirmó offsets equivocados, o no se pudo confirmar su configuración",
                                       "the router stopped answering, acknowledged wrong offsets, or its configuration could not be confirmed"}}},
    {CliText::ExitVerifyFailed, {nullptr, {"la flash no se verificó (el nuevo firmware no se inició)",
                                           "the flash did not verify (the new firmware was not started)"}}},
    {CliText::ExitNotBack, {nullptr, {"actualizado e iniciado, pero el router no volvió a aparecer en USB",
                                      "updated and started, but the router did not come back on USB"}}},
    {CliText::ExitNotKept, {nullptr, {"enviado, pero al leerlo de nuevo el router no lo conserva", "sent, but read back the router does not hold it"}}},
    {CliText::ExitInterrupted, {nullptr, {"una recepción o un envío interrumpidos con Ctrl+C (una actualización, solo antes de borrar la flash)",
                                          "a receive or send interrupted by Ctrl+C (an update only before it erased the flash)"}}},
    {CliText::Environment, {nullptr, {"QORV_SIMULATE=routes|update usa el router simulado (QORV_SIMULATE_DELAY=MS: responde a cada "
                                      "petición tras MS ms);\nQORV_TRACE=ARCHIVO registra cada informe HID; LANG, LC_MESSAGES o "
                                      "LC_ALL que empiezan por es: en español.",
                                      "QORV_SIMULATE=routes|update uses the simulated router (QORV_SIMULATE_DELAY=MS: it answers each "
                                      "request after MS ms);\nQORV_TRACE=FILE logs every HID report; LANG, LC_MESSAGES or LC_ALL "
                                      "starting with es: in Spanish."}}},
    {CliText::CommandArgument, {nullptr, {"Una de las órdenes de la lista de arriba.", "One of the commands listed above."}}},
    {CliText::CommandPlaceholder, {nullptr, {"ORDEN [ARGUMENTOS]", "COMMAND [ARGUMENTS]"}}},
    {CliText::OptionJson, {nullptr, {"Escribe JSON.", "Print JSON."}}},
    {CliText::OptionToRouter, {nullptr, {"Edita lo que guarda el router en lugar de un archivo: recibe, edita y envía, cada paso comprobado.",
                                         "Edit what the router holds instead of a file: receive, edit, send, each proven."}}},
    {CliText::UnknownCommand, {nullptr, {"orden desconocida '%1'; vea 'qorvctl --help'", "unknown command '%1'; see 'qorvctl --help'"}}},
    {CliText::Usage, {nullptr, {"uso: qorvctl %1", "usage: qorvctl %1"}}},
    {CliText::QtUsage, {nullptr, {"Uso: %1", "Usage: %1"}}},
    {CliText::QtOptionsPlaceholder, {nullptr, {"[opciones]", "[options]"}}},
    {CliText::QtOptions, {nullptr, {"Opciones:", "Options:"}}},
    {CliText::QtArguments, {nullptr, {"Argumentos:", "Arguments:"}}},
    {CliText::QtHelp, {nullptr, {"Muestra la ayuda de las opciones de la línea de órdenes.", "Displays help on commandline options."}}},
    {CliText::QtHelpAllUntil68, {nullptr, {"Muestra la ayuda, con las opciones propias de Qt.", "Displays help including Qt specific options."}}},
    {CliText::QtHelpAll, {nullptr, {"Muestra la ayuda, con las opciones propias de Qt.", "Displays help, including generic Qt options."}}},
    {CliText::QtVersion, {nullptr, {"Muestra la versión.", "Displays version information."}}},
    {CliText::QtUnknownOption, {nullptr, {"Opción desconocida '%1'.", "Unknown option '%1'."}}},
    {CliText::QtUnknownOptions, {nullptr, {"Opciones desconocidas: %1.", "Unknown options: %1."}}},
    {CliText::QtMissingValue, {nullptr, {"Falta un valor tras '%1'.", "Missing value after '%1'."}}},
    {CliText::QtUnexpectedValue, {nullptr, {"Valor inesperado tras '%1'.", "Unexpected value after '%1'."}}},
}};
// The array length is fixed at 135, so this fails the build whenever CliText gains or loses keys
// up to QtUnexpectedValue without the table changing to match; with 135 rows, QtUnexpectedValue
// must have the value 134. It treats QtUnexpectedValue as the last key, so a key added after it
// escapes this check and also the Qt range scanned by qtParserText. Since std::array fills any
// missing trailing initializers with value-initialized rows, the length alone does not prove that
// each key has its own written row; the two checks below cover that.
static_assert(kCliTexts.size() == static_cast<std::size_t>(CliText::QtUnexpectedValue) + 1, "one entry per CliText");
// The build fails here if TextTable::complete rejects the table; by the assertion's message, that
// happens when a row lacks its text in some language. Each row here gives a Spanish string first
// and an English string second, so a row added with one string left out is caught at compile time
// instead of printing a gap at run time.
static_assert(TextTable::complete(kCliTexts), "a command-line text is missing in some language");
// cliText and qtParserText turn a key into a row position by its numeric value, with no search, so
// each row's key must equal its index; this assertion enforces that. As a result a row can only be
// moved together with its enum value. For example, CannotRead is written at row 0 and
// CannotReadBecause at row 1, so their keys must have the values 0 and 1. This ordering is also
// what makes the Qt keys the contiguous tail that qtParserText walks.
static_assert(TextTable::inOrder(kCliTexts), "each command-line text's row is its key's place");
// qtParserText indexes each row's texts with the English language value, so that value has to stay
// below kLanguageCount. This assertion turns an out-of-range column into a compile error instead
// of an index beyond the language count at run time.
static_assert(static_cast<int>(UiLanguage::English) < kLanguageCount, "Qt's own texts are found by their English column");
} // namespace

// Returns the text of one command-line message in the given language. Because the key's numeric
// value is its row position (see the order check above), the lookup is one index into the table
// followed by one column pick. For example, cliText(CliText::Wrote, language) gives "Wrote %1"
// when English is chosen and "Escrito %1" when Spanish is, with %1 left for the caller to fill.
// The function holds no state, so it can be called in any order and as often as needed.
QString cliText(CliText text, UiLanguage language)
{
    // The key is cast to int to match the row helper's index. It must be a real CliText value,
    // because a value outside 0..134 has no row in the table.
    return TextTable::pick(TextTable::row(kCliTexts, static_cast<int>(text)), language);
}

// Translates a message that Qt's command-line parser produces in English, given as that exact
// English string, into the chosen language. It does a reverse lookup: it compares the English
// column of each Qt row with the given text, and the first row that matches supplies its text in
// the requested language. The match is exact, so the string must agree byte for byte, including
// punctuation and any %1. For example, "Unknown option '%1'." maps to "Opción desconocida '%1'."
// for Spanish, while the same text without its final period matches nothing. A null pointer or an
// unknown string gives an empty QString.
QString qtParserText(const char* english, UiLanguage language)
{
    // This is the position of the English text in each row's text array, taken from the UiLanguage
    // value so that the table and the enum stay in step. It is constexpr, so it costs nothing per
    // call.
    constexpr auto englishColumn = static_cast<std::size_t>(UiLanguage::English);
    // Only the keys from QtUsage through QtUnexpectedValue are scanned; by the order check these
    // are the last twelve rows of the table, so the program's own messages are never matched. A Qt
    // text placed outside this range would not be found, and two rows with equal English text
    // would resolve to the earlier one. QtHelpAllUntil68 and QtHelpAll have different English
    // wordings for the help-all option but the same Spanish one, so either English wording is
    // translated to that Spanish text.
    for (auto key = static_cast<int>(CliText::QtUsage); key <= static_cast<int>(CliText::QtUnexpectedValue); ++key) {
        // Each key is turned into its row the same way cliText does it, relying on the rule that a
        // row's position equals its key.
        const TextTable::Entry& entry = TextTable::row(kCliTexts, key);
        // The null test comes first so that strcmp never receives a null pointer; with a null
        // english no row matches and the loop runs out to the empty result. strcmp returns 0 only
        // on an exact match, with case, spacing and punctuation all counted.
        if (english && std::strcmp(entry.text[englishColumn], english) == 0)
            return TextTable::pick(entry, language);
    }
    // No Qt row carries this English text, or english was null. The empty QString leaves the
    // caller to decide what to show instead, for example Qt's own English text.
    return QString();
}
