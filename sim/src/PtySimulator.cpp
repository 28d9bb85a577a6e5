/*
 * A thin public face over a PtyServer that the constructor creates and the simulator owns for its
 * whole life. Each call is forwarded to that server, and the reader, reader-count and answer-fault
 * calls reach through the server to its Bus.
 */
#include "sim/PtySimulator.h"

#include "sim/src/PtyServer.h"

namespace tw::sim {

PtySimulator::PtySimulator(BusOptions options) : server_(std::make_unique<PtyServer>(std::move(options))) {}

// Stopping first ends the server's work before the owned server is destroyed along with the
// simulator.
PtySimulator::~PtySimulator() { stop(); }

bool PtySimulator::start() { return server_->start(); }

bool PtySimulator::running() const { return server_->running(); }

const std::string& PtySimulator::slavePath() const { return server_->slavePath(); }

void PtySimulator::stop() { server_->stop(); }

std::size_t PtySimulator::readerCount() const { return server_->bus().size(); }

ReaderModel& PtySimulator::reader(std::size_t index) { return server_->bus().reader(index); }

void PtySimulator::injectBytes(std::vector<std::uint8_t> bytes) { server_->inject(std::move(bytes)); }

void PtySimulator::setAnswerFault(Fault fault, unsigned count) { server_->bus().encoder().setFault(fault, count); }

void PtySimulator::setSilent(bool silent) { server_->setSilent(silent); }

}  // namespace tw::sim
