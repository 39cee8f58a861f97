// Placeholder senders until networking lands: every send fails.
#include "Net.h"

#include "GameState.h"

void CloseConnections() { Disconnected = true; }
bool SendText(std::string_view) { return false; }
bool SendMap(const TGameMap&) { return false; }
void SendExit() {}
bool SendBomb(std::uint8_t, std::uint8_t) { return false; }
bool StartServer() { return false; }
bool ConnectToServer() { return false; }
bool ParseAddress(std::string_view, std::uint32_t& address) {
  address = 0;
  return false;
}
int LiveNetworkThreads() { return 0; }
bool WaitForNetworkThreads(std::chrono::milliseconds) { return true; }
void ShutdownNetwork() { CloseConnections(); }
