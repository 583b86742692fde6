/*
 * Sets one option that bind(2) consults, so call it before binding.
 */
#include "Platform/Foundation/ListeningSocket.h"

#include <sys/socket.h>

bool setListeningSocketOptions(int socket) {
    const int yes = 1;
    return ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0;
}
