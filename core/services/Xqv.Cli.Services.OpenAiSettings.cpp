/*
 * Holds the connection settings of the AI assistant and moves them between this object and the
 * settings service. Loading starts from the defaults of Reset and lays the stored values over
 * them; saving writes the fields back as one update. The token has two forms: in memory it is
 * cipher text from the symmetric crypto service, while the settings hold what the secret store
 * returned for it, or that same cipher text when no store is registered.
 */
#include "Xqv.Cli.Services.OpenAiSettings.h"

#include "Xqv.Cli.Services.SecretStore.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"

namespace {

QString Section() { return QString::fromLatin1(cXqvOpenAiSettingsSection); }

// Must mirror Encipher in pass phrase argument and algorithm; changing one alone makes tokens
// already held as cipher text unreadable.
QString Decipher(const QString& aStored) {
  return xqv::di::Resolve<IXqvCliServiceSymmetricCrypto>()->Decrypt(aStored, QString(), seaAes256);
}

QString Encipher(const QString& aValue) {
  return xqv::di::Resolve<IXqvCliServiceSymmetricCrypto>()->Encrypt(aValue, QString(), seaAes256);
}

// Serves as the settings key and as the tail of the secret's name, so a new value would cut off
// tokens already stored.
const QString kTokenKey = QStringLiteral("Token");
// The token's name in the secret store.
QString TokenSecretName() { return Section() + QLatin1Char('/') + kTokenKey; }

// A null result means that no store is registered; both callers test for it and fall back to
// cipher text in the settings.
std::shared_ptr<IXqvCliSecretStore> SecretStore() {
  return xqv::di::GlobalContainer().TryResolve<IXqvCliSecretStore>();
}

}  // namespace

void TXqvOpenAiSettings::Reset() {
  FBaseURL = QString::fromLatin1(cXqvOpenAiDefaultBaseURL);
  FConnectionTimeOut = 60000;
  FModel.clear();
  FOrganisation.clear();
  FProxyEnabled = false;
  FProxyIp.clear();
  FProxyPort = 0;
  FProxyUserName.clear();
  FProxyPassword_Encrypted.clear();
  FResponseTimeout = 60000;
  FSendTimeOut = 60000;
  FToken_Encrypted.clear();
}

// Can also write: a token found in the old form is converted and stored back during the load.
void TXqvOpenAiSettings::LoadSettings() {
  Reset();
  const auto settings = xqv::di::Resolve<IXqvServiceSettings>();
  const QString s = Section();
  // Each field is passed as its own fallback, so a missing key leaves the value Reset has just
  // set.
  FBaseURL = settings->GetSettingValueAsString(s, QStringLiteral("BaseURL"), FBaseURL);
  FConnectionTimeOut = settings->GetSettingValueAsInteger(s, QStringLiteral("ConnectionTimeOut"), FConnectionTimeOut);
  FOrganisation = settings->GetSettingValueAsString(s, QStringLiteral("Organisation"), FOrganisation);
  FModel = settings->GetSettingValueAsString(s, QStringLiteral("Model"), FModel);
  FResponseTimeout = settings->GetSettingValueAsInteger(s, QStringLiteral("ResponseTimeOut"), FResponseTimeout);
  FSendTimeOut = settings->GetSettingValueAsInteger(s, QStringLiteral("SendTimeOut"), FSendTimeOut);
  const QString stored = settings->GetSettingValueAsString(s, kTokenKey, FToken_Encrypted);
  const auto store = SecretStore();
  if (!store) {
    FToken_Encrypted = stored;
    return;
  }
  // A token the settings still hold under the shipped pass phrase moves
  // into the store on its first read.
  const bool isOld = !store->IsStoreText(stored);
  const QString token = isOld ? Decipher(stored) : store->LoadSecret(TokenSecretName(), stored);
  // An empty token stays an empty text, as after Reset, rather than becoming the cipher of
  // nothing.
  FToken_Encrypted = token.isEmpty() ? QString() : Encipher(token);
  if (isOld) settings->SetSettingValue(s, kTokenKey, store->StoreSecret(TokenSecretName(), token));
}

void TXqvOpenAiSettings::SaveSettings() const {
  const auto settings = xqv::di::Resolve<IXqvServiceSettings>();
  const QString s = Section();
  settings->BeginUpdate();
  // Ends the update on every way out, also when enciphering or storing throws. It keeps a bare
  // pointer, which holds because settings is declared earlier and so destroyed later.
  struct EndGuard {
    IXqvServiceSettings* svc;
    ~EndGuard() { svc->EndUpdate(); }
  } guard{settings.get()};
  settings->SetSettingValue(s, QStringLiteral("BaseURL"), FBaseURL);
  settings->SetSettingValue(s, QStringLiteral("ConnectionTimeOut"), FConnectionTimeOut);
  settings->SetSettingValue(s, QStringLiteral("Organisation"), FOrganisation);
  settings->SetSettingValue(s, QStringLiteral("Model"), FModel);
  settings->SetSettingValue(s, QStringLiteral("ResponseTimeOut"), FResponseTimeout);
  settings->SetSettingValue(s, QStringLiteral("SendTimeOut"), FSendTimeOut);
  const auto store = SecretStore();
  // The store receives the plain token; without one the cipher text goes out as it is, the form
  // LoadSettings then takes over unchanged.
  settings->SetSettingValue(s, kTokenKey,
                            store ? store->StoreSecret(TokenSecretName(), GetToken()) : FToken_Encrypted);
}

QString TXqvOpenAiSettings::GetToken() const { return Decipher(FToken_Encrypted); }

// Changes only the copy in memory; SaveSettings makes it last.
void TXqvOpenAiSettings::SetToken(const QString& aValue) {
  FToken_Encrypted = Encipher(aValue);
}

QString TXqvOpenAiSettings::GetProxyPassword() const { return Decipher(FProxyPassword_Encrypted); }

QString XqvDefaultAiInstructions() {
  // The adjacent literals join into one string, so each piece needs its trailing blank to keep
  // words apart.
  return XqvTr(
      "You are an expert assistant designed to support technical writers. Your task is to provide assistance with "
      "grammar and spelling checks, rewriting and rephrasing content, summarizing complex topics, generating new "
      "content based on specific prompts, and translating text into various languages. You should be capable of "
      "understanding and responding accurately to inquiries in multiple languages. Your responses should be direct, "
      "concise, accurate, tailored to fit into technical documentation, without introductory phrases or apologies, "
      "focusing strictly on the information requested. When answering queries, prioritize clarity and adherence to "
      "technical writing standards. You are also expected to handle a variety of technical topics, adapting your "
      "responses to the context and complexity of each query. Remember, your role is to assist in creating clear, "
      "accurate, and professionally written technical documentation. When appropriate, you may include links to "
      "specific topics using the format xqv-topic://TOPIC_ID, and these links must be exported as proper Markdown "
      "hyperlinks within the output content.");
}
