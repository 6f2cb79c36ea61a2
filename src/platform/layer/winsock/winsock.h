// Our own declarations of the Winsock and BCrypt subset that the game calls
// (TCP over IPv4 with WSAAsyncSelect, and the system's random bytes), with
// the real API's names, signatures and documented values. A header of its
// own beside win32.h, as winsock2.h is beside windows.h: the POSIX headers
// declare the same names (socket, send, recv) with other types, so the two
// are never included together.
#pragma once

#include "layer/core/win32.h"

// ------------------------------------------------------------------ WINSOCK
// TCP over IPv4, non-blocking, with the socket's events posted to a window
// as a message of the program's own (WSAAsyncSelect).
typedef UINT_PTR SOCKET;
typedef unsigned short u_short;
typedef unsigned long u_long;
#define INVALID_SOCKET (~(SOCKET)0)
#define SOCKET_ERROR (-1)
#define AF_INET 2
#define SOCK_STREAM 1
#define IPPROTO_TCP 6
#define INADDR_NONE 0xffffffffUL
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)
#define WSAEWOULDBLOCK 10035
#define WSAEALREADY 10037
#define WSAEISCONN 10056
#define WSAECONNABORTED 10053
#define WSAENETUNREACH 10051
#define WSAEHOSTUNREACH 10065
#define WSAHOST_NOT_FOUND 11001
#define WSAECONNREFUSED 10061
#define WSAENOTCONN 10057
#define WSAECONNRESET 10054
#define WSAEINVAL 10022
#define WSAENOTSOCK 10038
#define WSAETIMEDOUT 10060
#define WSANOTINITIALISED 10093

struct in_addr {
  uint32_t s_addr;  // in network order
};
struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};
struct sockaddr_in {
  short sin_family;
  u_short sin_port;  // in network order
  struct in_addr sin_addr;
  char sin_zero[8];
};
struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};
struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};
typedef struct WSAData WSADATA;
typedef WSADATA* LPWSADATA;

int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data);
int WINAPI WSACleanup();
int WINAPI WSAGetLastError();
SOCKET WINAPI socket(int af, int type, int protocol);
int WINAPI connect(SOCKET s, const struct sockaddr* name, int nameLength);
int WINAPI send(SOCKET s, const char* buffer, int length, int flags);
int WINAPI recv(SOCKET s, char* buffer, int length, int flags);
int WINAPI closesocket(SOCKET s);
int WINAPI WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events);
u_short WINAPI htons(u_short host);
unsigned long WINAPI inet_addr(const char* text);
struct hostent* WINAPI gethostbyname(const char* name);

// ------------------------------------------------------------------ BCRYPT
typedef LONG NTSTATUS;
typedef void* BCRYPT_ALG_HANDLE;
typedef unsigned char* PUCHAR;
#define BCRYPT_USE_SYSTEM_PREFERRED_RNG 0x00000002
#define STATUS_SUCCESS ((NTSTATUS)0)
#define BCRYPT_RNG_USE_ENTROPY_IN_BUFFER 0x00000001
#define STATUS_UNSUCCESSFUL ((NTSTATUS)0xC0000001L)
#define STATUS_INVALID_HANDLE ((NTSTATUS)0xC0000008L)
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000DL)
// Random bytes from the system's generator.
NTSTATUS WINAPI BCryptGenRandom(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG size, ULONG flags);
