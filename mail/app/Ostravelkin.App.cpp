// Defines a global integer with external linkage, initially zero.
int tv_mail_app_anchor = 0;
