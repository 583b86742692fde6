#pragma once
// A listening socket's options: its port may be taken again at once after a server of ours ended
// (SO_REUSEADDR), but never shared with a server still listening there (no SO_REUSEPORT), so a
// second server on a busy port fails to bind and can say so.

// Sets the options on an unbound socket; false when the system refused them.
bool setListeningSocketOptions(int socket);
