#pragma once
// Registers the server's three remoting services with a class-factory
// registry (the process-wide one by default).
class TXqvRoClassFactories;
void XqvSvrRegisterRemotingServices(TXqvRoClassFactories& aFactories);
void XqvSvrRegisterRemotingServices();
