// The page's start: the shipped settings and the first ride, or what the address's link asks for.

iniText.value = data.shippedIni;
chooseRide(data.rides[0].name);
const linked = fromLink(location.hash);
checkSoon(0);
if (linked) run();
// A link opened in this tab again changes only the part after '#'.
window.addEventListener('hashchange', () => {
  const again = fromLink(location.hash);
  checkSoon(0);
  if (again) run();
});
