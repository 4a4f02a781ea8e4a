;;; vorn-mode.el --- Major mode for vorn programs, with vorn-ls through eglot  -*- lexical-binding: t; -*-

;; Version: 1.1.0
;; Keywords: languages
;; Package-Requires: ((emacs "27.1"))

;;; Commentary:

;; Colours vorn programs as the interpreter classifies their words: print and exit, the other
;; keywords, numbers, booleans, string literals with their escapes, and a first line that
;; starts with #!, which the interpreter skips, as a comment.  Registers vorn-ls with eglot,
;; so that M-x eglot (or `eglot-ensure' in `vorn-mode-hook') gives the checker's diagnostics,
;; hovers and fixes.

;;; Code:

(defgroup vorn nil
  "The vorn statement language."
  :group 'languages)

(defcustom vorn-language-server '("vorn-ls")
  "The command that starts the vorn language server."
  :type '(repeat string)
  :group 'vorn)

(defface vorn-escape-face '((t :inherit font-lock-regexp-grouping-backslash))
  "Face of a backslash and the byte it shields."
  :group 'vorn)

(defconst vorn--word-start "\\(?:^\\|[ ;,{}()]\\)"
  "What stands before a word: a line's start, a separator or a punctuation mark.")

(defconst vorn--word-end "\\(?:[ ;,{}()]\\|$\\)"
  "What stands after a word.")

(defun vorn--word (pattern)
  "A whole word that PATTERN matches, as group 1."
  (concat vorn--word-start "\\(" pattern "\\)" vorn--word-end))

(defconst vorn-font-lock-keywords
  `((,(vorn--word "print\\|exit") 1 font-lock-keyword-face)
    (,(vorn--word "fun\\|return\\|int") 1 font-lock-builtin-face)
    (,(vorn--word "true\\|false") 1 font-lock-constant-face)
    (,(vorn--word "[-+*/]") 1 font-lock-builtin-face)
    ;; A word the number conversions read a prefix of: a sign, digits, a point, inf or nan.
    (,(concat vorn--word-start "\\([\t\r\v\f]*[-+]?\\(?:[0-9]\\|\\.[0-9]\\|[iI][nN][fF]\\|[nN][aA][nN]\\)[^ ;,{}()\"\\\\\n]*\\)")
     1 font-lock-constant-face)
    ("\\\\." 0 'vorn-escape-face t))
  "What `vorn-mode' colours, beyond the string literals its syntax table finds.")

(defvar vorn-mode-syntax-table
  (let ((table (make-syntax-table)))
    (modify-syntax-entry ?\" "\"" table)
    (modify-syntax-entry ?\\ "\\" table)
    (modify-syntax-entry ?\; "." table)
    (modify-syntax-entry ?# "." table)
    (modify-syntax-entry ?\n " " table)
    table)
  "Syntax table of `vorn-mode': string literals and the shielding backslash.")

(defun vorn--syntax-propertize (start end)
  "Mark a first line that starts with #! as a comment, between START and END."
  (save-excursion
    (goto-char (point-min))
    (when (and (<= start (line-end-position)) (looking-at "#!"))
      (put-text-property (point) (1+ (point)) 'syntax-table (string-to-syntax "<"))
      (let ((line-end (line-end-position)))
        (when (and (< line-end (point-max)) (<= line-end end))
          (put-text-property line-end (1+ line-end) 'syntax-table (string-to-syntax ">")))))))

;;;###autoload
(define-derived-mode vorn-mode prog-mode "vorn"
  "Major mode for vorn programs."
  :syntax-table vorn-mode-syntax-table
  (setq-local font-lock-defaults '(vorn-font-lock-keywords))
  (setq-local syntax-propertize-function #'vorn--syntax-propertize)
  (setq-local comment-start "#! ")
  (setq-local require-final-newline t))

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.vorn\\'" . vorn-mode))

;;;###autoload
(add-to-list 'interpreter-mode-alist '("vorn" . vorn-mode))

(defvar eglot-server-programs)

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs `(vorn-mode . ,vorn-language-server)))

(provide 'vorn-mode)

;;; vorn-mode.el ends here
