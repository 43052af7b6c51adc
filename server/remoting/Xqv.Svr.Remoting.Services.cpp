/*
 * Calls the registration functions of the login, projects and Xqv5 services on one registry; the
 * overload without arguments does so on XqvRoClassFactories().
 */
#include "Xqv.Svr.Remoting.Services.h"

#include "Xqv.Svr.Remoting.Login.h"
#include "Xqv.Svr.Remoting.Projects.h"
#include "Xqv.Svr.Remoting.Xqv5Project.h"

void XqvSvrRegisterRemotingServices(TXqvRoClassFactories& aFactories) {
  XqvSvrRegisterRemotingLogin(aFactories);
  XqvSvrRegisterRemotingProjects(aFactories);
  XqvSvrRegisterRemotingXqv5Project(aFactories);
}
void XqvSvrRegisterRemotingServices() { XqvSvrRegisterRemotingServices(XqvRoClassFactories()); }
