// Routing of the download manager's replies to the state that asked. A state
// passes its own type as the user data of each request together with one of
// these functions; the reply reaches the current state when that state has
// the same type, and is dropped otherwise (the state that asked may be gone).
// The comparison is by type, not by object: a reply to an earlier state of the
// same type reaches the newer one. The pre-download state, which runs beside
// the current state, has forwarders of its own: they hand every reply to the
// store's pre-download state whenever there is one, whatever the user data.
//
// Thread 1 only: they run inside download-manager calls or its pump and read
// the store's current state.
#pragma once

#include <stdint.h>

#include <string>

void ForwardDownloadDone(int32_t issuing_type, int32_t code, std::string path, std::string message);
void ForwardRequestDone(int32_t issuing_type,
                        int32_t code,
                        std::string url,
                        const char* data,
                        int32_t size,
                        std::string message);
void ForwardProbeDone(int32_t issuing_type,
                      int32_t code,
                      std::string url,
                      bool exists,
                      std::string message);

// To the store's pre-download state; dropped when there is none.
void ForwardPreDownloadDownloadDone(int32_t user_data,
                                    int32_t code,
                                    std::string path,
                                    std::string message);
void ForwardPreDownloadRequestDone(int32_t user_data,
                                   int32_t code,
                                   std::string url,
                                   const char* data,
                                   int32_t size,
                                   std::string message);
void ForwardPreDownloadProbeDone(int32_t user_data,
                                 int32_t code,
                                 std::string url,
                                 bool exists,
                                 std::string message);
