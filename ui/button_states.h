#pragma once
#include "core/router_status.h"

// The buttons that follow the router's status; Guardar is always enabled.
struct ButtonStates {
    bool receive = false;   // botonRecibir
    bool send = false;      // botonEnviar
    bool hexFile = false;   // botonHexFile
    bool update = false;    // botonTodo
    bool connect = false;   // botonConectar
    bool version = false;   // botonFVer
    bool open = false;      // botonAbrir, and every edit of the configuration on screen
};

// The one place that decides them: receive and send while the exchange is ready;
// the firmware file while the bootloader runs; the update once a file is accepted.
// While a job runs on the router, whatever would use the router or change the
// configuration waits.
inline ButtonStates buttonStates(const RouterStatus& status)
{
    const bool free = status.job == RouterStatus::Job::None && !status.linkBusy;
    const bool update = status.mode == RouterMode::Update && free;
    const bool exchange = status.exchangeReady && free;
    return {exchange, exchange, update, update && status.fileAccepted, free, free, free};
}
