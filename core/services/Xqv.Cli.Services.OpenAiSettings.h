#pragma once
// Connection settings of the AI assistant's chat service. The persistent ones
// live in the settings section "AiAssistant"; the API key and the proxy
// password are held enciphered (symmetric-crypto service, default pass
// phrase) and deciphered only when read, never stored in clear in the
// record, and never logged.
#include <QString>

// The root address of the public chat-completions API, version 1 (the
// shipped default of the "BaseURL" setting).
inline constexpr const char* cXqvOpenAiDefaultBaseURL = "https://api.openai.com/v1";
inline constexpr const char* cXqvOpenAiSettingsSection = "AiAssistant";

// The instructions a conversation starts with when the project has none of
// its own (project meta "AiInstructions"), translated.
QString XqvDefaultAiInstructions();

struct TXqvOpenAiSettings {
  TXqvOpenAiSettings() { Reset(); }

  // Every field to its default.
  void Reset();
  // Reset, then read the persistent fields through the settings service
  // (the current value is the fallback for a missing key).
  void LoadSettings();
  // Writes the persistent fields in one batch (closed also when a write
  // fails; the failure propagates).
  void SaveSettings() const;

  // The deciphered API key; a value that does not decipher reads as empty.
  QString GetToken() const;
  void SetToken(const QString& aValue);
  QString GetProxyPassword() const;

  const QString& BaseURL() const { return FBaseURL; }
  void SetBaseURL(const QString& v) { FBaseURL = v; }
  int ConnectionTimeOut() const { return FConnectionTimeOut; }
  void SetConnectionTimeOut(int v) { FConnectionTimeOut = v; }
  const QString& Model() const { return FModel; }
  void SetModel(const QString& v) { FModel = v; }
  const QString& Organisation() const { return FOrganisation; }
  void SetOrganisation(const QString& v) { FOrganisation = v; }
  bool ProxyEnabled() const { return FProxyEnabled; }
  void SetProxyEnabled(bool v) { FProxyEnabled = v; }
  const QString& ProxyIp() const { return FProxyIp; }
  void SetProxyIp(const QString& v) { FProxyIp = v; }
  int ProxyPort() const { return FProxyPort; }
  void SetProxyPort(int v) { FProxyPort = v; }
  const QString& ProxyUserName() const { return FProxyUserName; }
  void SetProxyUserName(const QString& v) { FProxyUserName = v; }
  const QString& ProxyPassword_Encrypted() const { return FProxyPassword_Encrypted; }
  void SetProxyPassword_Encrypted(const QString& v) { FProxyPassword_Encrypted = v; }
  int ResponseTimeout() const { return FResponseTimeout; }
  void SetResponseTimeout(int v) { FResponseTimeout = v; }
  int SendTimeOut() const { return FSendTimeOut; }
  void SetSendTimeOut(int v) { FSendTimeOut = v; }
  const QString& Token_Encrypted() const { return FToken_Encrypted; }
  void SetToken_Encrypted(const QString& v) { FToken_Encrypted = v; }

 private:
  QString FBaseURL;
  int FConnectionTimeOut = 60000;
  QString FModel;
  QString FOrganisation;
  bool FProxyEnabled = false;
  QString FProxyIp;
  int FProxyPort = 0;
  QString FProxyUserName;
  QString FProxyPassword_Encrypted;
  int FResponseTimeout = 60000;
  int FSendTimeOut = 60000;
  QString FToken_Encrypted;
};
