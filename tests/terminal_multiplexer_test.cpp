// What tmux says of its clients, and where tmux is found (above the environment, in that of a
// process above this one, as under sudo: the end-to-end test runs it there).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "devices/terminal/multiplexer.h"

namespace {

using namespace devices::terminal;

TEST(Multiplexer, WhatTheClientsListSays) {
  const std::pair<const char*, ClientsUtf8> cases[] = {
      {"", ClientsUtf8::kNoClient},
      {"1\n", ClientsUtf8::kAll},
      {"1\n1\n", ClientsUtf8::kAll},
      {"1\n0\n", ClientsUtf8::kNotAll},
      {"0", ClientsUtf8::kNotAll},
      {"yes\n", ClientsUtf8::kUnknown},
      {"#{client_utf8}\n", ClientsUtf8::kUnknown},
  };
  for (const auto& [lines, want] : cases) EXPECT_EQ(ReadClientsUtf8(lines), want) << lines;
}

struct TmuxEnvironment : testing::Test {
  void TearDown() override {
    unsetenv("TMUX");
    unsetenv("TMUX_PANE");
  }
};

TEST_F(TmuxEnvironment, TheSocketAndThePaneFromTheEnvironment) {
  setenv("TMUX", "/tmp/tmux-1000/default,1234,0", 1);
  setenv("TMUX_PANE", "%3", 1);
  TmuxPlace place;
  ASSERT_TRUE(FindTmux(place));
  EXPECT_EQ(place.socket, "/tmp/tmux-1000/default");
  EXPECT_EQ(place.pane, "%3");
}

}  // namespace
