// Small State subclasses for tests of the store's state handling: each writes
// what happens to it (enter, exit, delete, replies) into a shared journal,
// together with what the store published at that moment, and on which thread.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "app/launcher_store.h"
#include "base/critical_section.h"
#include "update/state/state.h"

namespace test {

// States may report from different threads, so each access takes the lock. lines() hands out a
// copy, which the caller can examine without holding it.
class Journal {
 public:
  void Add(const std::string& line) {
    pbase::AutoLock hold(lock_);
    lines_.push_back(line);
  }
  std::vector<std::string> lines() const {
    pbase::AutoLock hold(lock_);
    return lines_;
  }
  void Clear() {
    pbase::AutoLock hold(lock_);
    lines_.clear();
  }

 private:
  // Mutable because lines() is const but still has to take the lock.
  mutable pbase::CriticalSection lock_;
  std::vector<std::string> lines_;
};

// Declared ahead of JournalState, whose Enter and Exit call it; the body has to wait until that
// class is complete, because it casts to it.
inline std::string NameOf(const State* state);

class JournalState : public State {
 public:
  // Both pointers are borrowed. The journal, and the store if one is given, must outlive the
  // state, because the destructor still uses them.
  JournalState(std::string name,
               int32_t type,
               int32_t phase,
               Journal* journal,
               LauncherStore* store = nullptr)
      : State(phase), name_(std::move(name)), type_(type), journal_(journal), store_(store) {
    made_on_thread_ = ::GetCurrentThreadId();
  }
  ~JournalState() override { journal_->Add("delete " + name_ + Published()); }

  int32_t GetType() const override { return type_; }
  void Enter(State* previous) override {
    // Kept apart from the constructing thread, so a test can check that a state is made on one
    // thread and entered on another.
    entered_on_thread_ = ::GetCurrentThreadId();
    journal_->Add("enter " + name_ + " from " + NameOf(previous) + Published());
  }
  void Update() override { journal_->Add("update " + name_); }
  void Exit(State* next) override {
    journal_->Add("exit " + name_ + " to " + NameOf(next) + Published());
  }
  void OnDownloadDone(int32_t code, std::string path, std::string message) override {
    journal_->Add("download " + name_ + " " + std::to_string(code) + " " + path + " " + message);
  }
  void OnRequestDone(int32_t code,
                     std::string url,
                     const char* data,
                     int32_t size,
                     std::string message) override {
    // The reply is taken by its size, so data needs no terminator and may contain nulls; size must
    // not be negative.
    journal_->Add("request " + name_ + " " + std::to_string(code) + " " + url + " " +
                  std::string(data, static_cast<size_t>(size)) + " " + message);
  }
  void OnProbeDone(int32_t code, std::string url, bool exists, std::string message) override {
    journal_->Add("probe " + name_ + " " + std::to_string(code) + " " + url +
                  (exists ? " exists " : " missing ") + message);
  }

  const std::string& name() const { return name_; }
  DWORD made_on_thread() const { return made_on_thread_; }
  DWORD entered_on_thread() const { return entered_on_thread_; }

 private:
  // What thread 0 would read right now, when the test gave the store.
  std::string Published() const {
    if (!store_)
      return std::string();
    PublishedStateInfo info = store_->GetStateSnapshot();
    // Type 3 in phase 1 with a pre-download gives " [3/1 pre]". Without a store the bracket is
    // left out altogether.
    return " [" + std::to_string(info.currentType) + "/" + std::to_string(info.currentPhase) +
           (info.preDownloadExists ? " pre" : "") + "]";
  }

  std::string name_;
  int32_t type_;
  Journal* journal_;
  LauncherStore* store_;
  DWORD made_on_thread_ = 0;
  // Stays 0 until Enter runs; Windows does not use 0 as a thread id.
  DWORD entered_on_thread_ = 0;
};

inline std::string NameOf(const State* state) {
  if (!state)
    return "none";
  auto* journal_state = dynamic_cast<const JournalState*>(state);
  // A state of another class is written as "?", which keeps it distinct from "none" for a null
  // pointer.
  return journal_state ? journal_state->name() : "?";
}

}  // namespace test
