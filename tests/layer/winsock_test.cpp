// The layer's Winsock on loopback connections: the events posted to the
// window as its message, in Windows' order and only as often as Windows
// posts them, the data both ways, a refused connection and a closed one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "layer/headless/headless.h"
#include "layer/winsock/winsock.h"
#include "loopback_peer.h"

namespace {

// Runs the layer's socket, address, name lookup and random number calls and compares their results
// with the values Windows gives. In the fixture's tests a window procedure appends each socket
// message to the shared events vector, and the tests judge the order, number and errors of what it
// holds. Messages reach that procedure only while Pump runs the message loop, so a test acts,
// pumps, then counts. Connected supplies a connected pair: the layer's socket under test and a
// loopback peer driven from outside it. The plain tests at the end need no window and call the
// functions directly.
constexpr UINT kSocketMessage = WM_APP + 7;

struct Event {
  SOCKET socket;
  int event;
  int error;
};
// Kept at namespace scope because a window procedure is a plain function with no fixture to write
// to. SetUp empties it, so counts start from zero in each test.
std::vector<Event> events;

// The socket comes in wParam; lParam packs the event in its low word and the error in its high
// word. Other messages, the timer's among them, leave no record.
LRESULT CALLBACK SocketWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kSocketMessage)
    events.push_back({static_cast<SOCKET>(wParam), WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam)});
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class WinsockTest : public ::testing::Test {
 protected:
  // The window has to exist before any socket is selected onto it, and WSAStartup has to come
  // before the socket calls.
  void SetUp() override {
    headless::Install(640, 480);
    events.clear();
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = SocketWindowProc;
    wc.lpszClassName = "SOCKETS";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    hwnd = CreateWindowExA(0, "SOCKETS", "", WS_POPUP, 0, 0, 640, 480, NULL, NULL, NULL, NULL);
    ASSERT_NE(hwnd, nullptr);
    // A timer keeps the loop from waiting for ever once no socket is left.
    SetTimer(hwnd, 1, 50, NULL);
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    listener = loopback::Listen(port);
    ASSERT_GE(listener, 0);
  }

  // A peer of -1 means none was accepted or the test has already closed it, so a test that closes
  // the peer itself must reset the field.
  void TearDown() override {
    if (peer >= 0) loopback::Close(peer);
    loopback::Close(listener);
    WSACleanup();
    DestroyWindow(hwnd);
  }

  // Dispatches messages for `ms` of real time, or until `until` events of
  // the kind have come.
  void Pump(int ms, int kind = 0, int until = 1) {
    // With kind 0 the loop runs for the whole time, which is how the tests show that nothing more
    // arrives. GetMessageA blocks, so the deadline is looked at only between messages; the 50 ms
    // timer bounds how far it can be overrun.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG msg;
    while (std::chrono::steady_clock::now() < end) {
      int seen = 0;
      // Counts from the start of the test, not from this call: until = 2 after one FD_READ waits
      // for one more, not two. Checking before GetMessageA returns at once if the event is already
      // recorded.
      for (const Event& e : events) seen += e.event == kind;
      if (kind != 0 && seen >= until) return;
      if (!GetMessageA(&msg, NULL, 0, 0)) return;
      DispatchMessageA(&msg);
    }
  }

  int Count(int kind) const {
    int n = 0;
    for (const Event& e : events) n += e.event == kind;
    return n;
  }

  // Uses EXPECT rather than ASSERT because ASSERT returns without a value and this function
  // returns a socket.
  SOCKET Connected() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    EXPECT_NE(s, INVALID_SOCKET);
    // Selected before connect so that the FD_CONNECT is not missed. It also makes the socket
    // non-blocking, which is why connect below may answer WSAEWOULDBLOCK.
    EXPECT_EQ(WSAAsyncSelect(s, hwnd, kSocketMessage, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE), 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    const int result = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    EXPECT_TRUE(result == 0 || WSAGetLastError() == WSAEWOULDBLOCK);
    peer = loopback::Accept(listener, 2000);
    EXPECT_GE(peer, 0);
    // FD_WRITE follows FD_CONNECT, so waiting for it leaves both recorded when the test begins.
    Pump(2000, FD_WRITE);
    return s;
  }

  HWND hwnd = nullptr;
  int listener = -1;
  int peer = -1;
  // In host order, filled in by Listen; each use in an address goes through htons.
  uint16_t port = 0;
};

TEST_F(WinsockTest, AConnectIsToldOnceAndThenTheRoomToWrite) {
  const SOCKET s = Connected();
  // Stops the test before events[0] and events[1] are read from a vector too short for them.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0].socket, s);
  EXPECT_EQ(events[0].event, FD_CONNECT);
  EXPECT_EQ(events[0].error, 0);
  EXPECT_EQ(events[1].event, FD_WRITE);
  // Nothing more while nothing happens: FD_WRITE comes again only after a
  // send the socket refused.
  Pump(150);
  EXPECT_EQ(Count(FD_CONNECT), 1);
  EXPECT_EQ(Count(FD_WRITE), 1);
  EXPECT_EQ(Count(FD_READ), 0);
  closesocket(s);
}

TEST_F(WinsockTest, BytesBothWaysWithOneReadEventUntilTheyAreReceived) {
  const SOCKET s = Connected();
  ASSERT_EQ(send(s, "PING\r\n", 6, 0), 6);
  EXPECT_EQ(loopback::Read(peer, 6, 2000), "PING\r\n");

  ASSERT_TRUE(loopback::Write(peer, "PONG\r\n"));
  Pump(2000, FD_READ);
  ASSERT_EQ(Count(FD_READ), 1);
  // The first six bytes are still unread, so these four must not raise a second FD_READ; only a
  // recv arms the event again.
  ASSERT_TRUE(loopback::Write(peer, "more"));
  Pump(150);
  EXPECT_EQ(Count(FD_READ), 1) << "FD_READ again before a recv";
  char buffer[64];
  // TCP keeps no message boundaries: this may take all 10 bytes, or just the first 6, in which
  // case the remaining 4 must bring a second FD_READ.
  const int got = recv(s, buffer, sizeof buffer, 0);
  ASSERT_GT(got, 0);
  std::string text(buffer, static_cast<size_t>(got));
  // What is left after this recv is told again.
  if (text.size() < 10) {
    Pump(2000, FD_READ, 2);
    EXPECT_EQ(Count(FD_READ), 2);
    const int more = recv(s, buffer, sizeof buffer, 0);
    ASSERT_GT(more, 0);
    text.append(buffer, static_cast<size_t>(more));
  }
  EXPECT_EQ(text, "PONG\r\nmore");
  // Nothing waits: a recv says so.
  EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  closesocket(s);
}

TEST_F(WinsockTest, TheOtherEndClosingIsToldOnce) {
  const SOCKET s = Connected();
  loopback::Close(peer);
  // Keeps TearDown from closing the same descriptor twice.
  peer = -1;
  Pump(2000, FD_CLOSE);
  EXPECT_EQ(Count(FD_CLOSE), 1);
  Pump(150);
  EXPECT_EQ(Count(FD_CLOSE), 1);
  char buffer[8];
  // Zero is the orderly end of the stream, as distinct from SOCKET_ERROR with WSAEWOULDBLOCK when
  // data may still come.
  EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 0);
  closesocket(s);
}

TEST_F(WinsockTest, ARefusedConnectIsToldWithItsError) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(s, INVALID_SOCKET);
  WSAAsyncSelect(s, hwnd, kSocketMessage, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(loopback::UnusedPort());
  address.sin_addr.s_addr = inet_addr("127.0.0.1");
  // The refusal is not known yet when connect returns; it arrives later as the error carried by
  // FD_CONNECT.
  EXPECT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  Pump(2000, FD_CONNECT);
  ASSERT_EQ(Count(FD_CONNECT), 1);
  EXPECT_EQ(events[0].error, WSAECONNREFUSED);
  Pump(100);
  EXPECT_EQ(Count(FD_WRITE), 0);
  EXPECT_EQ(Count(FD_READ), 0);
  closesocket(s);
}

TEST_F(WinsockTest, CallsOnWhatIsNoSocketFailWithWindowsErrors) {
  char buffer[4];
  EXPECT_EQ(send(12345, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(recv(12345, buffer, 4, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(closesocket(12345), SOCKET_ERROR);
  EXPECT_EQ(socket(AF_INET, 2 /* datagrams */, 0), INVALID_SOCKET);
  EXPECT_EQ(inet_addr("127.0.0.256"), INADDR_NONE);
  EXPECT_EQ(inet_addr("localhost"), INADDR_NONE);
  // The result is in network order, bytes 7F 00 00 01. On a little-endian host htons(0x7F00) is
  // 0x7F and those bytes read as 0x0100007F; on a big-endian one they read as 0x7F000001.
  EXPECT_EQ(inet_addr("127.0.0.1"), htons(0x7F00) == 0x7F ? 0x0100007Fu : 0x7F000001u);
  // Undoes SetUp's WSAStartup, so the next socket call finds Winsock not started.
  WSACleanup();
  EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);  // for TearDown's cleanup
}

TEST_F(WinsockTest, ASecondConnectIsRefusedAndToldNoMore) {
  const SOCKET s = Connected();
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = inet_addr("127.0.0.1");
  EXPECT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEISCONN);
  Pump(150);
  // The refused second connect must post no event of its own; the one counted is from Connected.
  EXPECT_EQ(Count(FD_CONNECT), 1);
  ASSERT_EQ(send(s, "x", 1, 0), 1) << "the connection is as it was";
  EXPECT_EQ(loopback::Read(peer, 1, 2000), "x");
  closesocket(s);
}

TEST_F(WinsockTest, ASocketNeverConnectedIsToldNothingAndCarriesNothing) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(s, INVALID_SOCKET);
  ASSERT_EQ(WSAAsyncSelect(s, hwnd, kSocketMessage, FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE), 0);
  Pump(150);
  // The streamed text is evaluated only when the check fails, so events[0] is not touched while
  // the vector is empty.
  EXPECT_TRUE(events.empty()) << "first event " << events[0].event << " error " << events[0].error;
  char buffer[4];
  EXPECT_EQ(send(s, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
  EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
  closesocket(s);
}

TEST_F(WinsockTest, ANewSelectTellsAgainWhatHolds) {
  const SOCKET s = Connected();
  ASSERT_TRUE(loopback::Write(peer, "PING\r\n"));
  Pump(2000, FD_READ);
  ASSERT_EQ(Count(FD_READ), 1);
  // The bytes still wait and the socket still has room: a new
  // WSAAsyncSelect tells both again, once.
  ASSERT_EQ(WSAAsyncSelect(s, hwnd, kSocketMessage, FD_READ | FD_WRITE | FD_CLOSE), 0);
  Pump(2000, FD_READ, 2);
  // Gives the repeated FD_WRITE time to arrive and would also catch a third event of either kind.
  // FD_CONNECT stays at 1, since the new mask leaves it out.
  Pump(150);
  EXPECT_EQ(Count(FD_READ), 2);
  EXPECT_EQ(Count(FD_WRITE), 2);
  EXPECT_EQ(Count(FD_CONNECT), 1);
  closesocket(s);
}

// Addresses as Windows reads them: four, three, two or one parts, each
// decimal, octal or hexadecimal; a three-part address ends in 16 bits, a
// two-part one in 24.
TEST(WinsockAddresses, InDotsAsWindowsReadsThem) {
  const struct {
    const char* text;
    uint32_t address;  // in host order, a.b.c.d as 0xaabbccdd
  } cases[] = {
      {"127.0.0.1", 0x7F000001},
      {"127.1", 0x7F000001},
      {"1.2.3", 0x01020003},
      {"1.2.772", 0x01020304},
      {"1.131844", 0x01020304},
      {"16909060", 0x01020304},
      {"0x7f.0.0.1", 0x7F000001},
      {"0177.0.0.1", 0x7F000001},
      {"0XFF.0xff.255.0377", 0xFFFFFFFF},
      {" ", 0},
      {"", 0xFFFFFFFF},
      {"127.0.0.256", 0xFFFFFFFF},
      {"1.2.65536", 0xFFFFFFFF},
      {"0x100.0.0.1", 0xFFFFFFFF},
      {"08.0.0.1", 0xFFFFFFFF},
      {"1.2.3.4.5", 0xFFFFFFFF},
      {"1..2.3", 0xFFFFFFFF},
      {"1.2.3.", 0xFFFFFFFF},
      {".1.2.3", 0xFFFFFFFF},
      {"127.0.0.1x", 0xFFFFFFFF},
      {"4294967296", 0xFFFFFFFF},
      {"localhost", 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    const uint32_t want = c.address;
    // Laid out high byte first and copied into an integer, the expected value is in network order
    // whatever the host's byte order.
    const uint8_t bytes[4] = {static_cast<uint8_t>(want >> 24), static_cast<uint8_t>(want >> 16),
                              static_cast<uint8_t>(want >> 8), static_cast<uint8_t>(want)};
    uint32_t inNetworkOrder;
    std::memcpy(&inNetworkOrder, bytes, 4);
    EXPECT_EQ(inet_addr(c.text), inNetworkOrder) << '"' << c.text << '"';
  }
  EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
}

TEST(WinsockNames, ANameNotFoundIsWindowsErrorAndNoNameIsThisMachines) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  // The .invalid domain is reserved and never resolves.
  EXPECT_EQ(gethostbyname("no-such-host.invalid"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
  const hostent* local = gethostbyname("localhost");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->h_length, 4);
  EXPECT_EQ(static_cast<uint8_t>(local->h_addr_list[0][0]), 127);
  // No name is this machine's own, found or not as its name is.
  const std::string own = loopback::HostName();
  ASSERT_FALSE(own.empty());
  const hostent* byName = gethostbyname(own.c_str());
  // Copied at once, because the hostent belongs to Winsock and a later lookup may overwrite it.
  // The words "not found" stand in for a null result, so the test also holds on a machine whose
  // own name does not resolve.
  const std::string ownAddress = byName != nullptr ? std::string(byName->h_addr_list[0], 4) : "not found";
  const hostent* none = gethostbyname("");
  EXPECT_EQ(none != nullptr ? std::string(none->h_addr_list[0], 4) : "not found", ownAddress);
  const hostent* null = gethostbyname(nullptr);
  EXPECT_EQ(null != nullptr ? std::string(null->h_addr_list[0], 4) : "not found", ownAddress);
  WSACleanup();
}

TEST(SystemRandom, AnswersAsWindowsDoes) {
  uint8_t bytes[8];
  // The address of bytes serves as a handle that is not null yet was never opened. A null buffer
  // is refused even for zero bytes, while a real buffer with size zero succeeds.
  const struct {
    const char* what;
    BCRYPT_ALG_HANDLE algorithm;
    PUCHAR buffer;
    ULONG size;
    ULONG flags;
    NTSTATUS status;
  } cases[] = {
      {"the preferred generator", NULL, bytes, 8, BCRYPT_USE_SYSTEM_PREFERRED_RNG, STATUS_SUCCESS},
      {"no bytes asked for", NULL, bytes, 0, BCRYPT_USE_SYSTEM_PREFERRED_RNG, STATUS_SUCCESS},
      {"the buffer's entropy, ignored", NULL, bytes, 8,
       BCRYPT_USE_SYSTEM_PREFERRED_RNG | BCRYPT_RNG_USE_ENTROPY_IN_BUFFER, STATUS_SUCCESS},
      {"no algorithm and no flag", NULL, bytes, 8, 0, STATUS_INVALID_HANDLE},
      {"an algorithm never opened", reinterpret_cast<BCRYPT_ALG_HANDLE>(bytes), bytes, 8, 0, STATUS_INVALID_HANDLE},
      {"an algorithm beside the flag", reinterpret_cast<BCRYPT_ALG_HANDLE>(bytes), bytes, 8,
       BCRYPT_USE_SYSTEM_PREFERRED_RNG, STATUS_INVALID_HANDLE},
      {"no buffer", NULL, NULL, 8, BCRYPT_USE_SYSTEM_PREFERRED_RNG, STATUS_INVALID_PARAMETER},
      {"no buffer for no bytes", NULL, NULL, 0, BCRYPT_USE_SYSTEM_PREFERRED_RNG, STATUS_INVALID_PARAMETER},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BCryptGenRandom(c.algorithm, c.buffer, c.size, c.flags), c.status) << c.what;
}

TEST(SystemRandom, BytesComeAndBadArgumentsAreRefused) {
  // Both start zeroed, so a part left unfilled would show. At 300 bytes, two equal random results
  // are practically impossible.
  uint8_t a[300] = {}, b[300] = {};
  ASSERT_EQ(BCryptGenRandom(NULL, a, sizeof a, BCRYPT_USE_SYSTEM_PREFERRED_RNG), STATUS_SUCCESS);
  ASSERT_EQ(BCryptGenRandom(NULL, b, sizeof b, BCRYPT_USE_SYSTEM_PREFERRED_RNG), STATUS_SUCCESS);
  EXPECT_NE(std::string(a, a + 300), std::string(b, b + 300));
  // The last 44 bytes, 256 to 299, would still be zero if only the first 256 were filled.
  EXPECT_NE(std::string(a + 256, a + 300), std::string(44, '\0'));  // past the first 256 too
  EXPECT_NE(BCryptGenRandom(NULL, a, 8, 0), STATUS_SUCCESS);
}

}  // namespace
